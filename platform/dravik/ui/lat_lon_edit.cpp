// The position editor: latitude and longitude in decimal degrees, checked against their
// ranges, with the position shown as the data model shows it.
#include "mfc/precompiled.h"

#include "dravik/lat_lon.h"

#include "mfc/ddx.h"
#include "mfc/dialog.h"
#include "mfc/dialog_template.h"

namespace {

constexpr UINT IDC_LATLON_LATITUDE = 1801;
constexpr UINT IDC_LATLON_LONGITUDE = 1802;

const DialogTemplate& LatLonTemplate() {
    static const DialogTemplate dialog = [] {
        DialogTemplate form{"Position", 0, 0, 170, 70, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME};
        form.Add(dlg::LText("Latitude (degrees, north positive):", IDC_STATIC, 5, 6, 160, 8))
            .Add(dlg::EditText(IDC_LATLON_LATITUDE, 5, 16, 70, 12, ES_AUTOHSCROLL))
            .Add(dlg::LText("Longitude (degrees, east positive):", IDC_STATIC, 5, 32, 160, 8))
            .Add(dlg::EditText(IDC_LATLON_LONGITUDE, 5, 42, 70, 12, ES_AUTOHSCROLL))
            .Add(dlg::DefPushButton("OK", IDOK, 115, 16, 50, 14))
            .Add(dlg::PushButton("Cancel", IDCANCEL, 115, 34, 50, 14));
        return form;
    }();
    return dialog;
}

class CLatLonEdit : public CDialog {
public:
    CLatLonEdit(CWnd* parent, double latitude, double longitude)
        : CDialog(&LatLonTemplate(), parent), latitude(latitude), longitude(longitude) {}
    double latitude;
    double longitude;

protected:
    void DoDataExchange(CDataExchange* dx) override {
        CDialog::DoDataExchange(dx);
        DDX_Text(dx, IDC_LATLON_LATITUDE, latitude);
        DDV_MinMaxDouble(dx, latitude, -90.0, 90.0);
        DDX_Text(dx, IDC_LATLON_LONGITUDE, longitude);
        DDV_MinMaxDouble(dx, longitude, -180.0, 180.0);
    }
};

} // namespace

bool CLatLon::Edit(CWnd* parent) {
    CLatLonEdit editor(parent, latitude_, longitude_);
    if (editor.DoModal() != IDOK) return false;
    latitude_ = editor.latitude;
    longitude_ = editor.longitude;
    return true;
}
