#include "chartcolours.h"

#include "chartrandom.h"

#include <QHash>
#include <QPair>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ChartColours {

namespace {

constexpr double Pi = 3.14159265358979323846;

double radians(double degrees)
{
    return degrees * Pi / 180.0;
}

double degrees(double radians)
{
    return radians * 180.0 / Pi;
}

double linearChannel(int c)
{
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

int red(quint32 rgb)
{
    return int((rgb >> 16) & 0xff);
}
int green(quint32 rgb)
{
    return int((rgb >> 8) & 0xff);
}
int blue(quint32 rgb)
{
    return int(rgb & 0xff);
}

// The colours a series may take on one background: the sRGB colours of a grid
// that keep to the lightness, chroma and contrast bounds.
//
// A chart of up to CoarseCount series chooses from a grid of 10 steps per
// channel (1000 colours, about 400 allowed on white) and keeps the CIEDE2000
// distances it measures: a colour's distances to all others are measured the
// first time a chart takes it (about 60 us) and looked up from then on. A
// chart's choice costs the GUI thread at most a few milliseconds, and later
// charts mostly nothing, even while a view's readers keep every core busy.
// Over every start of the random sequence its 12 colours lie at least 20.9
// apart (the grid of 16 steps gains less than 2 there and costs 10 to 100 ms a
// chart). Larger charts need more colours to spread: they choose from the grid
// of 16 steps per channel (4096 colours, about 1800 allowed), measuring as
// they go.
struct Candidates {
    QVector<quint32> rgb;
    QVector<Lab> lab;
    bool keepsDistances = false;
    // Row j (n floats from j * n): the distances of colour j to all colours,
    // once measured[j].
    mutable QVector<float> distances;
    mutable QVector<bool> measured;

    int size() const { return rgb.size(); }
    double distance(int i, int j) const
    {
        if (!keepsDistances)
            return ciede2000(lab.at(i), lab.at(j));
        const int n = size();
        if (distances.isEmpty()) {
            distances.resize(n * n);
            measured.fill(false, n);
        }
        if (!measured.at(j)) {
            for (int k = 0; k < n; ++k)
                distances[j * n + k] = float(ciede2000(lab.at(k), lab.at(j)));
            measured[j] = true;
        }
        return double(distances.at(j * n + i));
    }
};

constexpr int CoarseSteps = 10;
constexpr int FineSteps = 16;
constexpr int CoarseCount = 64;
// Charts of up to this many series get their colours spread further apart
// after the greedy choice.
constexpr int RefinedCount = 16;
constexpr int RefinementRounds = 24;

Candidates makeCandidates(quint32 background, int steps)
{
    Candidates all, bounded;
    const auto level = [steps](int i) { return int(std::lround(i * 255.0 / (steps - 1))); };
    for (int r = 0; r < steps; ++r)
        for (int g = 0; g < steps; ++g)
            for (int b = 0; b < steps; ++b) {
                const quint32 rgb = 0xff000000u | quint32(level(r)) << 16 | quint32(level(g)) << 8 | quint32(level(b));
                const Lab lab = toLab(rgb);
                if (lab.l < MinLightness || lab.l > MaxLightness || std::hypot(lab.a, lab.b) < MinChroma)
                    continue;
                all.rgb.append(rgb);
                all.lab.append(lab);
                if (contrastRatio(rgb, background) >= MinContrast) {
                    bounded.rgb.append(rgb);
                    bounded.lab.append(lab);
                }
            }
    // A background of middle lightness leaves no colour the contrast asked
    // for; the lines then keep at least their lightness and chroma.
    Candidates made = bounded.rgb.isEmpty() ? all : bounded;
    made.keepsDistances = steps == CoarseSteps;
    return made;
}

const Candidates &candidatesFor(quint32 background, int steps)
{
    // GUI thread only, as the random sequence; charts use one or two
    // backgrounds, so the sets made stay few.
    static QHash<QPair<quint32, int>, Candidates> made;
    const QPair<quint32, int> key(background, steps);
    auto it = made.find(key);
    if (it == made.end())
        it = made.insert(key, makeCandidates(background, steps));
    return it.value();
}

// Moves each colour in turn to the allowed colour farthest from all the
// others where that takes it farther from its nearest neighbour, until no
// colour moves: the greedy choice leaves its last colours closer than need be.
// No move brings any two colours closer than the closest pair was. `chosen`
// holds indices into `c`.
void spreadApart(QVector<int> &chosen, const Candidates &c)
{
    const int k = chosen.size();
    const int n = c.size();
    if (k < 3 || k > RefinedCount)
        return;
    const auto nearestOther = [&](int i, int moving) {
        double d = std::numeric_limits<double>::infinity();
        for (int t = 0; t < k; ++t)
            if (t != moving)
                d = std::min(d, c.distance(i, chosen.at(t)));
        return d;
    };
    for (int round = 0; round < RefinementRounds; ++round) {
        bool moved = false;
        for (int moving = 0; moving < k; ++moving) {
            double bestDistance = -1;
            int best = -1;
            for (int i = 0; i < n; ++i) {
                const double d = nearestOther(i, moving);
                if (d > bestDistance) {
                    bestDistance = d;
                    best = i;
                }
            }
            if (best == chosen.at(moving) || nearestOther(chosen.at(moving), moving) >= bestDistance)
                continue;
            chosen[moving] = best;
            moved = true;
        }
        if (!moved)
            break;
    }
}

} // namespace

Lab toLab(quint32 rgb)
{
    const double r = linearChannel(red(rgb)), g = linearChannel(green(rgb)), b = linearChannel(blue(rgb));
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    const auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
    return {116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

double ciede2000(const Lab &p, const Lab &q)
{
    const double pow25to7 = 6103515625.0; // 25^7
    const auto seventh = [](double x) {
        const double x2 = x * x;
        return x2 * x2 * x2 * x;
    };
    const double c1 = std::sqrt(p.a * p.a + p.b * p.b), c2 = std::sqrt(q.a * q.a + q.b * q.b);
    const double cMean7 = seventh((c1 + c2) / 2.0);
    const double g = 0.5 * (1.0 - std::sqrt(cMean7 / (cMean7 + pow25to7)));
    const double a1 = (1.0 + g) * p.a, a2 = (1.0 + g) * q.a;
    const double c1p = std::sqrt(a1 * a1 + p.b * p.b), c2p = std::sqrt(a2 * a2 + q.b * q.b);
    const auto hueOf = [](double b, double a) {
        if (a == 0 && b == 0)
            return 0.0;
        const double h = degrees(std::atan2(b, a));
        return h < 0 ? h + 360.0 : h;
    };
    const double h1 = hueOf(p.b, a1), h2 = hueOf(q.b, a2);
    const bool achromatic = c1p * c2p == 0;

    const double dL = q.l - p.l;
    const double dC = c2p - c1p;
    double dh = 0;
    if (!achromatic) {
        dh = h2 - h1;
        if (dh > 180)
            dh -= 360;
        else if (dh < -180)
            dh += 360;
    }
    const double dH = 2.0 * std::sqrt(c1p * c2p) * std::sin(radians(dh / 2.0));

    const double lMean = (p.l + q.l) / 2.0;
    const double cMeanP = (c1p + c2p) / 2.0;
    double hMean = h1 + h2;
    if (!achromatic) {
        if (std::abs(h1 - h2) <= 180)
            hMean = (h1 + h2) / 2.0;
        else if (h1 + h2 < 360)
            hMean = (h1 + h2 + 360) / 2.0;
        else
            hMean = (h1 + h2 - 360) / 2.0;
    }
    const double t = 1.0 - 0.17 * std::cos(radians(hMean - 30)) + 0.24 * std::cos(radians(2 * hMean))
                     + 0.32 * std::cos(radians(3 * hMean + 6)) - 0.20 * std::cos(radians(4 * hMean - 63));
    const double hOff = (hMean - 275.0) / 25.0;
    const double dTheta = 30.0 * std::exp(-hOff * hOff);
    const double cMeanP7 = seventh(cMeanP);
    const double rc = 2.0 * std::sqrt(cMeanP7 / (cMeanP7 + pow25to7));
    const double lOff = (lMean - 50) * (lMean - 50);
    const double sl = 1.0 + 0.015 * lOff / std::sqrt(20.0 + lOff);
    const double sc = 1.0 + 0.045 * cMeanP;
    const double sh = 1.0 + 0.015 * cMeanP * t;
    const double rt = -std::sin(radians(2.0 * dTheta)) * rc;
    const double tl = dL / sl, tc = dC / sc, th = dH / sh;
    return std::sqrt(tl * tl + tc * tc + th * th + rt * tc * th);
}

double relativeLuminance(quint32 rgb)
{
    return 0.2126 * linearChannel(red(rgb)) + 0.7152 * linearChannel(green(rgb)) + 0.0722 * linearChannel(blue(rgb));
}

double contrastRatio(quint32 first, quint32 second)
{
    const double a = relativeLuminance(first), b = relativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QVector<quint32> seriesColours(int count, quint32 background)
{
    QVector<quint32> colours;
    if (count <= 0)
        return colours;
    const Candidates &c = candidatesFor(background, count <= CoarseCount ? CoarseSteps : FineSteps);
    const int n = c.size();
    QVector<int> chosen;
    chosen.reserve(count);
    // nearest[i]: distance from candidate i to the nearest colour taken, -1
    // once taken itself.
    QVector<double> nearest(n, std::numeric_limits<double>::infinity());
    int next = ChartRandom::next() % n;
    while (chosen.size() < count) {
        if (nearest.at(next) < 0) // more series than allowed colours: again from the first
            nearest.fill(std::numeric_limits<double>::infinity());
        chosen.append(next);
        nearest[next] = -1;
        const int taken = next;
        int farthest = 0;
        for (int i = 0; i < n; ++i) {
            if (nearest.at(i) >= 0)
                nearest[i] = std::min(nearest.at(i), c.distance(i, taken));
            if (nearest.at(i) > nearest.at(farthest))
                farthest = i;
        }
        next = farthest;
    }
    spreadApart(chosen, c);
    colours.reserve(count);
    for (const int i : chosen)
        colours.append(c.rgb.at(i));
    return colours;
}

} // namespace ChartColours
