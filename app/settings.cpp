/*
 * Holds the settings and their start values, which resetsettings repeats one by one: change a
 * default in both places.
 */
#include "app/settings.h"

std::atomic<int32_t> fontnumber{1};
std::atomic<int32_t> charsize{300};
std::atomic<double> strokewidth{20.0};
std::atomic<int32_t> flightcharwidth{200};
std::atomic<int32_t> flightcharheight{200};
std::atomic<double> flightstrokewidth{20.0};

void resetsettings() {
    fontnumber = 1;
    charsize = 300;
    strokewidth = 20.0;
    flightcharwidth = 200;
    flightcharheight = 200;
    flightstrokewidth = 20.0;
}
