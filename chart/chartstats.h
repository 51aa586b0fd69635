#pragma once

// Figures of one chart series shown by the hover label.
struct ChartStats {
    double min = 0;      // smallest value
    double max = 0;      // largest value
    double average = 0;  // mean value (report only)
    double sum = 0;      // sum of the values (report only; never shown)
};
