// Store and restore of a 10 000-row playlist: the list's whole text into the
// preferences store and its file, and back from the file into an empty list.
// Prints medians in milliseconds.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "Isolation.h"
#include "base/ModernPreferences.h"
#include "MemorySecretStore.h"
#include "playlist/SegmentList.h"

namespace {
// Sorts a copy and takes the element at size / 2, which is the upper of the two middle values for
// an even count; with kRuns = 15 this is index 7, the true middle. An empty vector gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Nanoseconds divided by 1e6 keeps the sub-millisecond part; for example, 2 500 000 ns gives 2.5.
double ms(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }
} // namespace

int main(int argc, char *argv[])
{
    isolateTestProcess();
    QApplication app(argc, argv);
    MemorySecretStore secrets;
    SecretStore::setInstance(&secrets);
    ModernPreferences::Initialise(QStringLiteral("KestrovaTV"));
    ModernPreferences::Preferences()->Load();

    constexpr int kRows = 10000;
    constexpr int kRuns = 15;
    SegmentList source;
    // For row 205 the first field is "1" (205 % 4) and the last is "3" (205 % 101). The title
    // holds non-ASCII text, so the stored text is not plain ASCII.
    for (int i = 0; i < kRows; ++i)
        source.AddRow({QString::number(i % 4), QStringLiteral("file:///home/praxis/Videos/clip%20%1.mp4").arg(i), QString(),
                       QStringLiteral("Clip number %1 – Zähne putzen").arg(i), QString::number(i % 101)});

    std::vector<double> text, save, load, fill, storeTotal, restoreTotal;
    qint64 bytes = 0;
    for (int run = 0; run < kRuns; ++run) {
        ModernPreferences::Prefs *prefs = ModernPreferences::Preferences();
        QElapsedTimer t;
        t.start();
        // Producing the list's text is timed apart from Set + Save; storeTotal adds the two.
        const QString whole = source.text();
        text.push_back(ms(t));
        t.restart();
        prefs->Set(QStringLiteral("playlist"), whole);
        prefs->Save();
        save.push_back(ms(t));
        storeTotal.push_back(text.back() + save.back());
        // Overwritten on each run, so the size printed is the file after the last Save.
        bytes = QFileInfo(prefs->filePath()).size();

        // A fresh preferences instance is made before Load is timed; the Get is inside the load
        // timing.
        ModernPreferences::Reset();
        ModernPreferences::Initialise(QStringLiteral("KestrovaTV"));
        prefs = ModernPreferences::Preferences();
        t.restart();
        prefs->Load();
        const QString stored = prefs->Get(QStringLiteral("playlist")).toString();
        load.push_back(ms(t));
        SegmentList target;
        t.restart();
        target.setText(stored);
        fill.push_back(ms(t));
        restoreTotal.push_back(load.back() + fill.back());
        // Only the row count is checked; any mismatch ends the bench with exit code 1 before
        // anything is printed.
        if (target.ListCount() != kRows) {
            std::fprintf(stderr, "restored %d rows, expected %d\n", target.ListCount(), kRows);
            return 1;
        }
    }
    std::printf("playlist of %d rows, %lld bytes in the preferences file, %d runs (medians, ms)\n", kRows,
                static_cast<long long>(bytes), kRuns);
    std::printf("  store:   %.2f  (list text %.2f, Set + Save %.2f)\n", median(storeTotal), median(text), median(save));
    std::printf("  restore: %.2f  (Load %.2f, list setText %.2f)\n", median(restoreTotal), median(load), median(fill));
    return 0;
}
