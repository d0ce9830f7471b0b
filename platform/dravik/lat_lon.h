// A position in decimal degrees, shown as the data model shows positions ("N 38 53.123",
// "W 077 02.190"). Decimal texts are read without the locale's help, so a desktop's decimal
// comma never changes what a position or frequency text means.
#pragma once

#include <cstdint>
#include <string>

class CWnd;

class CLatLon {
public:
    CLatLon() = default;
    CLatLon(double latitude, double longitude) : latitude_(latitude), longitude_(longitude) {}

    double Latitude() const { return latitude_; }
    double Longitude() const { return longitude_; }
    std::string FormatLat() const;
    std::string FormatLon() const;
    // The position editor (a modal dialog of the core library's windows): true when the user
    // took the edited position, which the object then holds.
    bool Edit(CWnd* parent);
    // A decimal-degree text as the data model's angle (360/2^32 degree), as systems and sites
    // hold their positions; 0 for no number.
    static int32_t ConvertLatScale(const char* text);
    static int32_t ConvertLonScale(const char* text);

private:
    double latitude_ = 0;
    double longitude_ = 0;
};

// A decimal text ("-121.91", " 37.5") as a number, as atof reads it in the "C" locale: leading
// blanks skipped, the longest number prefix taken, 0 when there is none.
double ParseDecimal(const char* text);
