#pragma once

#include <QVector>
#include <QtGlobal>

// The colours of a chart's series and the measures they are chosen by, without
// widgets. A colour is an sRGB value 0xAARRGGBB (the layout of QRgb; the alpha
// byte is ignored here).
namespace ChartColours {

// CIE L*a*b* (D65 white): L from 0 (black) to 100 (white).
struct Lab {
    double l = 0, a = 0, b = 0;
};
Lab toLab(quint32 rgb);

// CIEDE2000 colour difference: about 1 is the smallest difference the eye sees
// side by side; two chart lines read as clearly different from about 20.
double ciede2000(const Lab &first, const Lab &second);

// Relative luminance of the sRGB colour, 0 (black) to 1 (white).
double relativeLuminance(quint32 rgb);
// Contrast ratio of two colours: 1 (none) to 21 (black on white).
double contrastRatio(quint32 first, quint32 second);

// What every series colour of a chart keeps to: a lightness that lets its hue
// show on a thin line, some colour at all, and contrast against the chart's
// background.
inline constexpr double MinLightness = 30;
inline constexpr double MaxLightness = 65;
inline constexpr double MinChroma = 20;
inline constexpr double MinContrast = 3;

// `count` series colours for a chart on `background`, opaque, no two alike.
// The first is drawn from the charts' pseudo-random sequence (ChartRandom), so
// every chart gets its own colours and every run of the program the same
// ones; each next one is the allowed colour farthest (CIEDE2000) from those
// already taken, and the colours of a small chart are then moved apart where
// that widens their closest pair, so the colours of one chart lie as far
// apart as their count allows. Up to 12 colours lie at least 20 apart
// (about 21 at the least, whatever the draw).
QVector<quint32> seriesColours(int count, quint32 background);

} // namespace ChartColours
