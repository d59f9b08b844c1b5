// hidpi_check SCREENSHOT OUTPUT_FOLDER: the main window at scale factor 2 is the same window as at 1,
// drawn with twice the pixels. hvmb-screenshot takes the picture at QT_SCALE_FACTOR 1 and 2; then
//   - the second is exactly twice the first in both directions;
//   - every long straight line (frames, axes, separators, bar edges) of one picture is in the other,
//     at the doubled place within a point (a line on a half point is blurred over two pixels at 1), in the
//     same colour and over the same length, and no line appears in one only: nothing is drawn at unscaled
//     coordinates;
//   - the text is drawn at the doubled resolution, not enlarged from a picture of the first: at 2x,
//     sharp steps between neighbouring pixels fall inside the 2 x 2 blocks that stand for one point
//     about as often as on their borders (an enlarged picture has them only on the borders, or none).
// Positions are compared, not pixels: the text's shapes differ between the two resolutions.

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int fail(const std::string& what) {
    std::fprintf(stderr, "hidpi_check: %s\n", what.c_str());
    return 1;
}

bool takePicture(const QString& program, const QString& file, int scale) {
    QProcess shot;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_SCALE_FACTOR", QString::number(scale));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    shot.setProcessEnvironment(environment);
    shot.setProcessChannelMode(QProcess::ForwardedChannels);
    shot.start(program, {file});
    return shot.waitForFinished(-1) && shot.exitStatus() == QProcess::NormalExit && shot.exitCode() == 0;
}

struct Line {
    int across = 0;        // the row of a horizontal line, the column of a vertical one
    int from = 0, to = 0;  // its first and last pixel along
    QRgb colour = 0;
};

// Colours apart by no more than an antialiased edge's shading of them.
bool similar(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 48 && std::abs(qGreen(a) - qGreen(b)) <= 48 &&
           std::abs(qBlue(a) - qBlue(b)) <= 48;
}

// Thin runs of one colour but the black background at least `minimum` long along rows (horizontal)
// or columns: the pixels
// `clear` rows (or columns) to both sides of a run are mostly of other colours, so that the inside of
// a filled area (a background, a bar's body, even next to its antialiased edge) is no line but its
// edges are.
std::vector<Line> straightLines(const QImage& image, bool horizontal, int minimum, int clear) {
    std::vector<Line> lines;
    const int rows = horizontal ? image.height() : image.width();
    const int length = horizontal ? image.width() : image.height();
    const auto at = [&](int across, int along) {
        return (horizontal ? image.pixel(along, across) : image.pixel(across, along)) & 0xffffff;
    };
    for (int a = 0; a < rows; ++a) {
        int start = 0;
        for (int i = 1; i <= length; ++i) {
            if (i < length && at(a, i) == at(a, start))
                continue;
            const QRgb colour = at(a, start);
            int filled = 0;
            for (int k = start; k < i; ++k) {
                const bool before = a - clear >= 0 && similar(at(a - clear, k), colour);
                const bool after = a + clear < rows && similar(at(a + clear, k), colour);
                filled += before && after ? 1 : 0;
            }
            if (i - start >= minimum && colour != 0 && filled * 10 < i - start)
                lines.push_back({a, start, i - 1, colour});
            start = i;
        }
    }
    return lines;
}

// The same colour, or the same hue dimmed: a line on a half point covers a pixel only partly at
// scale 1 and fully at scale 2.
bool closeColour(QRgb a, QRgb b) {
    const auto strongest = [](QRgb c) {
        const int top = std::max({qRed(c), qGreen(c), qBlue(c)});
        return (qRed(c) * 2 > top ? 1 : 0) | (qGreen(c) * 2 > top ? 2 : 0) | (qBlue(c) * 2 > top ? 4 : 0);
    };
    return strongest(a) == strongest(b);
}

std::string describe(const Line& line, const char* kind, const char* what) {
    return std::string(kind) + " line at " + std::to_string(line.across) + " from " +
           std::to_string(line.from) + " to " + std::to_string(line.to) + " " + what;
}

// Every long line of scale 1 lies, doubled, within a line of scale 2 (thickness one or two device
// pixels, ends within two), and every long line of scale 2 is covered by doubled lines of scale 1 (two
// neighbouring lines in shades of one colour at scale 1 may join into one at scale 2, where neither
// is shaded). `all1` and `all2` hold the shorter lines as well. Returns the first line that breaks
// this, empty when all agree.
std::string compareLines(const std::vector<Line>& all1, const std::vector<Line>& all2, int minimum,
                         const char* kind) {
    const auto sameRow = [](const Line& one, const Line& two) {
        return two.across >= 2 * one.across - 1 && two.across <= 2 * one.across + 2 &&
               closeColour(one.colour, two.colour);
    };
    for (const Line& one : all1) {
        if (one.to - one.from + 1 < minimum)
            continue;
        bool found = false;
        for (const Line& two : all2) {
            found = found || (sameRow(one, two) && two.from <= 2 * one.from + 2 && two.to >= 2 * one.to - 1);
        }
        if (!found)
            return describe(one, kind, "has no double at scale 2");
    }
    for (const Line& two : all2) {
        const int length = two.to - two.from + 1;
        if (length < 2 * minimum)
            continue;
        int covered = 0;
        for (const Line& one : all1) {
            if (sameRow(one, two))
                covered +=
                    std::max(0, std::min(two.to, 2 * one.to + 1) - std::max(two.from, 2 * one.from) + 1);
        }
        if (covered * 10 < length * 9)
            return describe(two, kind, "at scale 2 is not a doubled line of scale 1");
    }
    return {};
}

// Of the neighbouring pixel pairs along rows whose brightness differs by more than half the range,
// the share that lies inside a 2 x 2 block.
double stepsInsideBlocks(const QImage& image) {
    long inside = 0, all = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x + 1 < image.width(); ++x) {
            if (std::abs(qGray(image.pixel(x, y)) - qGray(image.pixel(x + 1, y))) > 128) {
                ++all;
                inside += x % 2 == 0 ? 1 : 0;
            }
        }
    }
    return all == 0 ? 0 : double(inside) / double(all);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: hidpi_check HVMB_SCREENSHOT OUTPUT_FOLDER\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const QString one = folder + "/main_window_scale1.png", two = folder + "/main_window_scale2.png";
    if (!takePicture(QString::fromLocal8Bit(argv[1]), one, 1) ||
        !takePicture(QString::fromLocal8Bit(argv[1]), two, 2))
        return fail("hvmb-screenshot failed");
    QImage single = QImage(one).convertToFormat(QImage::Format_RGB32);
    QImage twice = QImage(two).convertToFormat(QImage::Format_RGB32);
    if (single.isNull() || twice.isNull())
        return fail("a picture could not be read");
    if (twice.size() != 2 * single.size())
        return fail("scale 2 is " + std::to_string(twice.width()) + " x " + std::to_string(twice.height()) +
                    ", not twice " + std::to_string(single.width()) + " x " +
                    std::to_string(single.height()));

    // The menu bar is Qt's own, whose style draws its lower edge at a half point at scale 2: the
    // comparison starts where the quote screen's black begins.
    int top = 0;
    while (top < single.height() && (single.pixel(0, top) & 0xffffff) != 0) {
        ++top;
    }
    if (top > single.height() / 4)
        return fail("no black quote screen below a menu bar in the picture");
    single = single.copy(0, top, single.width(), single.height() - top);
    twice = twice.copy(0, 2 * top, twice.width(), twice.height() - 2 * top);

    for (const bool horizontal : {true, false}) {
        const int minimum = horizontal ? 120 : 60;
        const std::vector<Line> all1 = straightLines(single, horizontal, minimum / 4, 2);
        const std::vector<Line> all2 = straightLines(twice, horizontal, minimum / 2, 3);
        const auto compared = std::count_if(all1.begin(), all1.end(),
                                            [&](const Line& l) { return l.to - l.from + 1 >= minimum; });
        if (compared < 10)
            return fail("too few lines to compare: " + std::to_string(compared));
        const std::string missing = compareLines(all1, all2, minimum, horizontal ? "horizontal" : "vertical");
        if (!missing.empty())
            return fail(missing);
        std::printf("hidpi_check: %ld %s lines at their doubled places\n", long(compared),
                    horizontal ? "horizontal" : "vertical");
    }
    const double share = stepsInsideBlocks(twice);
    std::printf("hidpi_check: %.0f %% of the sharp steps at scale 2 inside 2 x 2 blocks\n", share * 100);
    if (share < 0.3)
        return fail("the text at scale 2 looks enlarged from scale 1");
    return 0;
}
