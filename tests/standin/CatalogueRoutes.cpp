// Default answers of the catalogue paths, the version record and the outside
// video service's oEmbed endpoint. Each video slug names its colour (see
// Media.h), so a test can tell the videos apart on the screen.
#include <QJsonArray>
#include <QJsonDocument>

#include "Routes.h"

namespace {

// Builds one catalogue entry with id, name and slug. Names and slugs are taken as UTF-8.
QJsonObject video(int id, const char *name, const char *slug)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), QString::fromUtf8(name)},
            {QStringLiteral("slug"), QString::fromUtf8(slug)}};
}

// A catalogue for a signed-in caller only.
standin::Response list(const standin::Request &request, const standin::State &state, const QJsonArray &items)
{
    if (!state.isValidAccessToken(request.bearer()))
        return standin::Response::unauthenticated();
    // The top level is an array, so it is serialized compactly as raw JSON text instead of going
    // through the object-based json helper.
    return standin::Response::jsonText(200, QJsonDocument(items).toJson(QJsonDocument::Compact));
}

// The marketing categories and their videos; "latest" is the recently added list.
struct Category {
    int id;
    const char *name;
    QJsonArray videos;
};

const QList<Category> &categories()
{
    // A function-local static is built once on first use and shared by the category listing and
    // the per-category route. Names such as "&amp;" are sent verbatim, entity text included.
    static const QList<Category> all{
        {12, "Whitening &amp; Veneers",
         {video(31, "Veneers Explained", "veneers-white"), video(32, "Spring Whitening Offer", "whitening-offer-purple")}},
        {7, "Implants", {video(33, "Implants in a Day", "implants-day-brown")}},
        {15, "Orthodontics", {video(34, "Clear Aligners", "aligners-teal"), video(35, "Braces for Adults", "braces-grey")}},
    };
    return all;
}

// Video ids the oEmbed endpoint knows, with their titles.
struct KnownVideo {
    const char *id;
    const char *title;
};
// Ids are compared exactly and case-sensitively against the id pulled from the oEmbed url.
constexpr KnownVideo kKnownVideos[] = {
    {"abc", "A Visit to the Dentist"},
    {"Xy_12-ab3Cd", "Brushing and Flossing, Step by Step"},
    {"kid-smiles-9", "Healthy Smiles for Kids"},
};

} // namespace

STANDIN_ROUTE(listEdu, "GET", "/api/list-edu")
{
    return list(request, state,
                {video(1, "Brushing Basics", "brushing-basics-red"), video(2, "Crowns &amp; Bridges", "crowns-bridges-green"),
                 video(3, "Flossing Every Day", "flossing-blue"), video(4, "Dental Implants", "implants-yellow")});
}

STANDIN_ROUTE(listGreeting, "GET", "/api/list-greeting")
{
    return list(request, state,
                {video(21, "Happy Holidays", "holidays-orange"), video(22, "Happy New Year", "new-year-cyan"),
                 video(23, "Spring &amp; Summer Smiles", "spring-summer-magenta")});
}

STANDIN_ROUTE(listMarketing, "GET", "/api/list-marketing")
{
    QJsonArray items;
    // The category listing carries only id and name. The videos of a category are served by the
    // prefix route under /api/list-marketing/<id>.
    for (const Category &c : categories())
        items.append(QJsonObject{{QStringLiteral("id"), c.id}, {QStringLiteral("name"), QString::fromUtf8(c.name)}});
    return list(request, state, items);
}

// /api/list-marketing/latest and /api/list-marketing/<category id>
STANDIN_PREFIX_ROUTE(listMarketingVideos, "GET", "/api/list-marketing/")
{
    const QStringList s = request.segments();
    // "latest" is checked before the numeric ids. Video 32 appears here and also under category
    // 12.
    if (s.size() == 3 && s[2] == QLatin1String("latest"))
        return list(request, state,
                    {video(32, "Spring Whitening Offer", "whitening-offer-purple"),
                     video(36, "New Patient Special", "new-patient-pink")});
    for (const Category &c : categories()) {
        // The third segment must equal the decimal text of the id, such as "12". "012" does not
        // match, and neither does a path with more segments, because the size must be exactly 3.
        if (s.size() == 3 && s[2] == QString::number(c.id))
            return list(request, state, c.videos);
    }
    // Unmatched paths still check the token first. An unsigned caller gets 401 for any path under
    // this prefix, and only a signed-in one sees 404.
    if (!state.isValidAccessToken(request.bearer()))
        return standin::Response::unauthenticated();
    return standin::Response::notFound();
}

// The newest version of the program: the one released, so that no update is
// offered until a test scripts a higher build.
STANDIN_ROUTE(version, "GET", "/api/ztvversion")
{
    // The download url is built from the request's Host header so that it points back at the same
    // server. Without the header it falls back to localhost.
    QByteArray host = request.header("Host");
    if (host.isEmpty())
        host = "localhost";
    return standin::Response::json(200, {{QStringLiteral("major"), 2},
                                         {QStringLiteral("minor"), 0},
                                         {QStringLiteral("bug"), 1},
                                         {QStringLiteral("build"), 261},
                                         {QStringLiteral("url"), QStringLiteral("https://%1/download")
                                                                     .arg(QString::fromLatin1(host))}});
}

// /oembed?url=<host>/watch?v=<id>&format=json: the title of a known video.
STANDIN_ROUTE(oembed, "GET", "/oembed")
{
    const QString url = request.query.queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded);
    if (url.isEmpty())
        return standin::Response::text(400, "text/plain; charset=utf-8", "Bad Request");
    // "/watch?" is 7 characters long, so mid(watch + 7) keeps only the query part. For example,
    // "host/watch?v=abc" leaves "v=abc", which gives the id "abc".
    const qsizetype watch = url.indexOf(QLatin1String("/watch?"));
    const QString id =
        watch < 0 ? QString() : QUrlQuery(url.mid(watch + 7)).queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded);
    // An empty id, from a missing "/watch?" or a missing v, never matches and falls through to
    // 404.
    for (const KnownVideo &v : kKnownVideos) {
        if (!id.isEmpty() && id == QLatin1String(v.id))
            return standin::Response::json(
                200, {{QStringLiteral("title"), QString::fromUtf8(v.title)},
                      {QStringLiteral("type"), QStringLiteral("video")},
                      {QStringLiteral("version"), QStringLiteral("1.0")},
                      {QStringLiteral("author_name"), QStringLiteral("Stand-in Channel")},
                      {QStringLiteral("provider_name"), QStringLiteral("YouTube")},
                      {QStringLiteral("width"), 200},
                      {QStringLiteral("height"), 113}});
    }
    // Both an unknown id and an id that could not be extracted end in this plain-text 404.
    return standin::Response::text(404, "text/plain; charset=utf-8", "Not Found");
}
