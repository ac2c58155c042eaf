// Default answers of the playback paths: the storage token, the asset host's
// videos, the YouTube player page and the media that page plays.
#include <QRegularExpression>

#include "Media.h"
#include "Routes.h"

namespace {

standin::Response refused(const char *why)
{
    return standin::Response::text(403, "text/plain; charset=utf-8", QByteArray("AuthenticationFailed: ") + why);
}

// The player page. Its document title is "READY" until its video plays with
// sound, then "PLAYING", then "ENDED" once `endMs` of playing have passed
// (never when endMs < 0). It tries to play at once, which a browser refuses
// without a user gesture, and again at every click on the page. With
// controls, a range input (id "volume") sets the title to its number.
// For tests: window.standinState says how far it got ("loading", "waiting
// for a gesture", "playing", "ended", "never plays"), window.standinClicks
// counts the clicks the page received.
// With `dialogs` the page first calls alert(), confirm() and prompt() and
// keeps the answers in window.standinDialogs ("alerted,<confirm>,<prompt>"),
// holds the page with a beforeunload handler, and at the first click of the
// tab reloads itself (asking to leave), once.
QByteArray playerPage(const QByteArray &media, int volume, bool plays, int endMs, bool controls, bool dialogs)
{
    QByteArray page = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>READY</title>
<style>
html, body { margin: 0; height: 100%; background: #000; overflow: hidden; }
video { position: absolute; left: 0; top: 0; width: 100%; height: 100%; object-fit: fill; }
#volume { position: absolute; left: 16px; bottom: 16px; width: 240px; }
</style></head>
<body>
<video id="video" src="@MEDIA@" loop playsinline preload="auto"></video>
@CONTROLS@
<script>
@DIALOGS@
(function () {
  var plays = @PLAYS@, endMs = @END@;
  var video = document.getElementById('video');
  var slider = document.getElementById('volume');
  var ended = false, endTimer = null;
  window.standinState = plays ? 'loading' : 'never plays';
  window.standinClicks = 0;
  video.muted = false;
  video.volume = @VOLUME@ / 100;
  function start() {
    if (!plays || ended)
      return;
    var attempt = video.play();
    if (attempt && attempt.catch)
      attempt.catch(function () {
        if (window.standinState !== 'playing')
          window.standinState = 'waiting for a gesture';
      });
  }
  video.addEventListener('playing', function () {
    if (ended || video.muted)
      return;
    window.standinState = 'playing';
    document.title = 'PLAYING';
    if (endMs >= 0 && endTimer === null)
      endTimer = setTimeout(function () {
        ended = true;
        video.pause();
        window.standinState = 'ended';
        document.title = 'ENDED';
      }, endMs);
  });
  document.addEventListener('click', function () {
    window.standinClicks += 1;
    start();
  });
  if (slider)
    slider.addEventListener('input', function () {
      video.volume = slider.value / 100;
      document.title = String(slider.value);
    });
  start();
})();
</script>
</body></html>
)";
    page.replace("@DIALOGS@", !dialogs ? QByteArray() : QByteArray(R"(
(function () {
  var answers = [];
  alert('An alert from the player page');
  answers.push('alerted');
  answers.push(String(confirm('A question from the player page')));
  answers.push(String(prompt('A prompt from the player page', 'its default')));
  window.standinDialogs = answers.join(',');
  window.addEventListener('beforeunload', function (e) {
    e.preventDefault();
    e.returnValue = 'Stay here';
    return 'Stay here';
  });
  document.addEventListener('click', function () {
    if (sessionStorage.getItem('standinLeft'))
      return;
    sessionStorage.setItem('standinLeft', '1');
    setTimeout(function () { location.reload(); }, 0);
  });
})();
)"));
    page.replace("@MEDIA@", media);
    page.replace("@CONTROLS@", controls ? "<input id=\"volume\" type=\"range\" min=\"0\" max=\"100\" value=\"" +
                                              QByteArray::number(volume) + "\">"
                                        : QByteArray());
    page.replace("@PLAYS@", plays ? "true" : "false");
    page.replace("@END@", QByteArray::number(endMs));
    page.replace("@VOLUME@", QByteArray::number(volume));
    return page;
}

} // namespace

STANDIN_ROUTE(sasToken, "GET", "/api/sas-token")
{
    if (!state.isValidAccessToken(request.bearer()))
        return standin::Response::unauthenticated();
    return standin::Response::text(200, "text/plain; charset=utf-8", state.issueStorageToken().toUtf8());
}

// /zekutv/<folder>/<quality>/<slug>.mp4?<storage token>
STANDIN_PREFIX_ROUTE(assetVideo, "GET", "/zekutv/")
{
    if (!state.isValidStorageToken(request.query))
        return refused("the storage token is missing, unknown or expired");
    const QStringList s = request.segments();
    if (s.size() != 4 || (s[1] != QLatin1String("education") && s[1] != QLatin1String("marketing")) ||
        !s[3].endsWith(QLatin1String(".mp4")) || s[3].size() <= 4)
        return standin::Response::notFound();
    standin::Clip clip;
    if (s[2] == QLatin1String("1080p")) {
        clip.width = 320;
        clip.height = 180;
    } else if (s[2] == QLatin1String("2160p")) {
        clip.width = 640;
        clip.height = 360;
    } else {
        return standin::Response::notFound();
    }
    const standin::ClipLook look = standin::clipLook(s[3].chopped(4));
    clip.colour = look.colour;
    clip.seconds = look.seconds;
    return standin::clipAnswer(request, state.workDir, clip);
}

// /youtube/<id>/<volume>[?controls=1]
STANDIN_PREFIX_ROUTE(youtubePage, "GET", "/youtube/")
{
    const QStringList s = request.segments();
    static const QRegularExpression number(QStringLiteral("^-?[0-9]{1,9}$"));
    if (s.size() != 3 || s[1].isEmpty() || !number.match(s[2]).hasMatch())
        return standin::Response::notFound();
    bool plays = true;
    bool dialogs = false;
    int endMs = -1;
    static const QRegularExpression end(QStringLiteral("^end([0-9]{1,4}(\\.[0-9]{1,3})?)$"));
    for (const QString &word : s[1].split(QLatin1Char('-'))) {
        if (word == QLatin1String("never"))
            plays = false;
        if (word == QLatin1String("dialogs"))
            dialogs = true;
        const QRegularExpressionMatch m = end.match(word);
        if (m.hasMatch())
            endMs = int(m.captured(1).toDouble() * 1000);
    }
    const QByteArray media = "/media/" + standin::colourText(standin::clipLook(s[1]).colour).mid(1) + ".webm";
    const bool controls = request.query.queryItemValue(QStringLiteral("controls")) == QLatin1String("1");
    return standin::Response::text(200, "text/html; charset=utf-8",
                                   playerPage(media, qBound(0, s[2].toInt(), 100), plays, endMs, controls, dialogs));
}

// /media/<rrggbb>.webm: what the player page plays, 4 s in a loop.
STANDIN_PREFIX_ROUTE(pageMedia, "GET", "/media/")
{
    const QStringList s = request.segments();
    static const QRegularExpression name(QStringLiteral("^([0-9a-f]{6})\\.webm$"));
    const QRegularExpressionMatch m = s.size() == 2 ? name.match(s[1]) : QRegularExpressionMatch();
    if (!m.hasMatch())
        return standin::Response::notFound();
    standin::Clip clip;
    clip.kind = standin::Clip::WebM;
    clip.colour = m.captured(1).toUInt(nullptr, 16);
    clip.seconds = 4;
    return standin::clipAnswer(request, state.workDir, clip);
}
