#pragma once
// The user's locale's system of measurement (paper sizes follow it).

// True unless the locale measures in US units (the United States and a few others). The locale
// is the one the environment names for measurement: LC_ALL, else LC_MEASUREMENT, else LANG.
bool LocaleMeasuresInMetric();
