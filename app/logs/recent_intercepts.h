// The recent intercepts of a channel, search range, DMA frequency or talk group: the hits its
// radio window kept with it (the newest ones), listed as the journal lists them, in a modal box.
#pragma once

#include "mfc/dialog.h"
#include "mfc/image_list.h"
#include "toolkit/report_control.h"

class Object;
class Radio;

inline constexpr UINT IDC_RECENT_INTERCEPTS = 1300;

class CRecentIntercepts : public CDialog {
public:
    // `radio` converts the signal readings; it may be null.
    CRecentIntercepts(Object* object, const Radio* radio, CWnd* parent = nullptr);
    ~CRecentIntercepts() override;

    static const DialogTemplate& Template();
    // The kinds that keep their hits.
    static bool KeepsHits(const Object* object);

    CXTPReportControl m_report;
    CImageList m_images;

protected:
    BOOL OnInitDialog() override;

private:
    Object* object_;
    const Radio* radio_;
};
