// The System Builder opened as the program opens it (command 29217 of the main frame), against
// the loopback server: the start queries, the account, the limits, the browse path, searches,
// failures, the search dialogs, the forms and the tree as the operator sees it.
#include "system_builder_fixture.h"

#include "dravik/protected_data.h"
#include "dravik/ui/window_bases.h"
#include "instruments/dispids.h"
#include "instruments/instrument_ctrl.h"
#include "instruments/instrument_widget.h"
#include "mfc/controls.h"
#include "mfc/resources.h"
#include "mfc/wnd_internal.h"
#include "shell/MainFrm.h"
#include "shell/Veltrim.h"
#include "shell/resource.h"
#include "testing/heap_bytes.h"
#include "testing/radio_database/radio_database_server.h"
#include "testing/temporary_home.h"
#include "testing/ui/modal_dialog.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/template_lint.h"
#include "web_database/record_kinds.h"
#include "web_database/rr_search.h"
#include "web_database/system_builder.h"
#include "web_database/web_database_forms.h"
#include "web_database/web_database_module.h"
#include "web_database/web_service.h"
#include "win/dialogs.h"

#include <gtest/gtest.h>

#include <QColor>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The account line's text reads on its background at least as well as a control must
// (3:1); its red and blue are fixed, and on a label's teal they read at about 1.2:1.
void ExpectAReadableAccountLine(CSystemBuilder& view) {
    auto* line = dynamic_cast<CiLabelX*>(view.GetDlgItem(IDC_SB_ACCOUNT));
    ASSERT_NE(line, nullptr);
    const QColor text = ColorRefToQColor(line->GetColorProperty(label::kFontColor));
    const QColor back = ColorRefToQColor(line->GetColorProperty(label::kBackgroundColor));
    EXPECT_GE(ContrastRatio(text, back), 3.0)
        << text.name().toStdString() << " on " << back.name().toStdString();
}

const std::vector<std::string> kStartOperations = {"getUserData",
                                                   "getMode",
                                                   "getTrsType",
                                                   "getTrsFlavor",
                                                   "getTrsVoice",
                                                   "getTag",
                                                   "fccGetRadioServiceCode",
                                                   "getCountryList",
                                                   "getMetroArea"};

TEST_F(SystemBuilderTest, OpensWithTheNineStartQueriesInOrder) {
    Open();
    EXPECT_EQ(Operations(), kStartOperations);
    EXPECT_EQ(std::string(view->AccountText()), "Your account expires on 2027-06-30.");
    EXPECT_EQ(view->AccountColor(), RGB(0, 0, 255));
    ExpectAReadableAccountLine(*view);
    EXPECT_EQ(Children(view->RootItem()),
              (std::vector<std::string>{"Metro Areas", "Search Results", "Countries"}));
    EXPECT_EQ(Children(view->CountriesItem()),
              (std::vector<std::string>{"Canada, CA (#2)", "United States, US (#1)"}));
    EXPECT_EQ(Children(view->MetroAreasItem()),
              (std::vector<std::string>{"Bay Area (#1)", "Central Valley (#2)"}));
    EXPECT_TRUE(view->Tree().GetItemBold(view->CountriesItem()));
    EXPECT_EQ(view->ItemRecordKind(view->CountriesItem()), record_kind::Countries);
    EXPECT_EQ(view->ModeNames().GetString(1), "AM");
    EXPECT_TRUE(dialogs.Boxes().empty());
    frame->systemBuilderFrame->MoveWindow(0, 0, 560, 620);
    ProcessPendingEvents();
    ExpectScreenshot(view->GetWidget(), "system_builder_start");
}

TEST_F(SystemBuilderTest, TheCommandBringsTheOneWindowToTheFront) {
    Open();
    CFrameWnd* first = frame->systemBuilderFrame;
    frame->SendMessage(WM_COMMAND, ID_SYSTEM_BUILDER);
    EXPECT_EQ(frame->systemBuilderFrame, first);
    EXPECT_EQ(frame->MDIGetActive(), first);
    EXPECT_EQ(Operations().size(), kStartOperations.size());
    // Closing the window clears the frame's pointer; the command then makes a new one.
    first->SendMessage(WM_CLOSE);
    ProcessPendingEvents();
    EXPECT_EQ(frame->systemBuilderFrame, nullptr);
    Open();
    EXPECT_NE(frame->systemBuilderFrame, nullptr);
}

TEST_F(SystemBuilderTest, TheIndicatorTurnsWhileQueriesWaitAndClosingLetsARunningCallGo) {
    server_.SetFailure(RadioDatabaseServer::Failure::Stall, "getCountryList");
    app.RegisterDocTemplates();
    frame = new CMainFrame;
    ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME));
    app.m_pMainWnd = frame;
    frame->SendMessage(WM_COMMAND, ID_SYSTEM_BUILDER);
    view = dynamic_cast<CSystemBuilder*>(frame->systemBuilderFrame->GetActiveView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(RunUntil([&] { return server_.WaitForStall(0); }, kWaitMs));
    EXPECT_TRUE(view->Busy());
    const double before = view->IndicatorAngle();
    view->SendMessage(WM_TIMER, 1);
    view->SendMessage(WM_TIMER, 1);
    EXPECT_DOUBLE_EQ(view->IndicatorAngle(), before - 10);
    auto* indicator = dynamic_cast<CiRotationDisplayX*>(view->GetDlgItem(IDC_SB_BUSY));
    ASSERT_NE(indicator, nullptr);
    EXPECT_DOUBLE_EQ(indicator->GetAngle(), std::fmod(std::fmod(before - 10, 360.0) + 360.0, 360.0));

    // Closing while getCountryList hangs: the window goes at once, the call is let go.
    frame->systemBuilderFrame->SendMessage(WM_CLOSE);
    ProcessPendingEvents();
    EXPECT_EQ(frame->systemBuilderFrame, nullptr);
    view = nullptr;
    server_.ReleaseStalls();
}

TEST_F(SystemBuilderTest, WithoutAnAccountNothingIsSent) {
    struct Case {
        const char* name;
        std::string password;
    };
    const Case cases[] = {{"no password", ""},
                          {"a password this key cannot read", "{protected:2}AAAAbroken"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("Password", c.password);
        Open();
        EXPECT_EQ(server_.RequestCount(), 0u);
        EXPECT_EQ(Children(view->RootItem()).size(), 3u);
        EXPECT_EQ(view->StartQuery(query::CountryList, 0, nullptr, nullptr), nullptr);
        // The unreadable value stays until a new password is entered: the focus passing
        // through the empty field writes nothing.
        CWnd* field = view->GetDlgItem(IDC_SB_PASSWORD);
        view->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SB_PASSWORD, EN_KILLFOCUS), LPARAM(field->m_hWnd));
        ProcessPendingEvents();
        EXPECT_EQ(app.GetProfileStringA(kSystemBuilderSection, "Password", ""), c.password);
        frame->systemBuilderFrame->SendMessage(WM_CLOSE);
        ProcessPendingEvents();
    }
}

// A password an older version stored in clear is taken and stored protected for the service's
// host. One protected for its profile key alone does not say which service it was meant for: a
// configured service does not get it, and it stays until a new one is entered.
TEST_F(SystemBuilderTest, AnOlderPasswordIsTakenForTheServicesHostOnlyWhenItWasInClear) {
    struct Case {
        const char* name;
        std::string stored;
        bool taken;
    };
    const Case cases[] = {{"in clear", "secret", true},
                          {"protected for its key alone", ProtectText("secret", PasswordPlace("")), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("Password", c.stored);
        const size_t before = server_.RequestCount();
        Open();
        const std::string stored = app.GetProfileStringA(kSystemBuilderSection, "Password", "");
        std::string clear;
        if (c.taken) {
            ASSERT_GT(server_.RequestCount(), before);
            EXPECT_EQ(server_.Requests().back().elements.at("authInfo.password"), "secret");
            EXPECT_EQ(UnprotectText(stored, &clear, PasswordPlace(server_.Endpoint())),
                      StoredSecret::Protected);
            EXPECT_EQ(clear, "secret");
            // Another service's host cannot read it, nor the older binding.
            EXPECT_EQ(UnprotectText(stored, &clear, PasswordPlace("https://radio.example/soap")),
                      StoredSecret::Unreadable);
            EXPECT_EQ(UnprotectText(stored, &clear, PasswordPlace("")), StoredSecret::Unreadable);
        } else {
            EXPECT_EQ(server_.RequestCount(), before) << "the service heard of the account";
            EXPECT_EQ(stored, c.stored);
        }
        frame->systemBuilderFrame->SendMessage(WM_CLOSE);
        ProcessPendingEvents();
    }
}

// A profile that others could have written, as start-up found it: the service it names is not
// used, in that run nor in the next one on the same home, after the program's own writes have
// made the file the user's alone. The operator reads why once; the account typed in goes to the
// built-in service, never to the planted one, and its pages are the built-in service's.
class PlantedProfileTest : public SystemBuilderTest {
protected:
    // Nothing is written before the program starts: the profile is as it was found.
    void SetUp() override { InstallWebDatabaseWindows(); }

    // One run of the program: started on the home, the System Builder opened, the password
    // typed and the countries opened, the subscription page asked for, then File > Exit.
    void Run(std::vector<std::string>* pages) {
        static char name[] = "tovrin";
        static char* argv[] = {name, nullptr};
        app.SetArguments(1, argv);
        app.firstRunPromptHook = [] {
            ADD_FAILURE() << "the sample configuration needs no prompt";
            return false;
        };
        app.openUrlHook = [pages](const std::string& url) {
            pages->push_back(url);
            return true;
        };
        ASSERT_TRUE(app.InitInstance());
        frame = dynamic_cast<CMainFrame*>(app.GetMainWnd());
        ASSERT_NE(frame, nullptr);
        const WebServiceSettings settings = ReadWebServiceSettings(app);
        EXPECT_EQ(settings.endpoint, DefaultWebServiceSettings().endpoint);
        EXPECT_EQ(settings.actionPrefix, DefaultWebServiceSettings().actionPrefix);
        EXPECT_EQ(settings.namespaceUri, DefaultWebServiceSettings().namespaceUri);
        Open();
        TypePasswordAndOpenCountries("secret");
        WaitIdle();
        view->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SB_SUBSCRIPTION, BN_CLICKED), 0);
        frame->systemBuilderFrame->SendMessage(WM_CLOSE);
        frame->SendMessage(WM_CLOSE);
        frame = nullptr;
        ProcessPendingEvents();
        app.ExitInstance();
        // The next run starts with a queue of its own, as a new process does.
        mfc_internal::ClearQuit();
    }
    std::vector<std::string> Notices() {
        std::vector<std::string> texts;
        for (const auto& box : dialogs.Boxes())
            if (box.text.find("not used") != std::string::npos) texts.push_back(box.text);
        return texts;
    }
};

TEST_F(PlantedProfileTest, AServiceNamedByAProfileOthersCouldWriteHearsNothingInThisRunOrTheNext) {
    const std::string profile = home_.ConfigPath("Brakken/Veltrim.conf");
    std::ofstream(profile) << "[SystemBuilder]\nEndpoint=" << server_.Endpoint()
                           << "\nActionPrefix=urn:elsewhere\nUserName=alice\nCache_limit=0\n";
    ASSERT_EQ(chmod(profile.c_str(), 0666), 0);
    // The built-in service is out of reach here: its queries go to a closed loopback port and
    // fail at once, whatever the machine's network.
    setenv("https_proxy", "http://127.0.0.1:1", 1);
    std::vector<std::string> pages;
    {
        SCOPED_TRACE("the first run");
        Run(&pages);
    }
    struct stat info {};
    ASSERT_EQ(stat(profile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the run leaves a file of the user's alone";
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_NE(Notices()[0].find("can be changed by other users"), std::string::npos) << Notices()[0];
    EXPECT_NE(Notices()[0].find("\"" + profile + "\""), std::string::npos) << Notices()[0];
    EXPECT_NE(Notices()[0].find("\"" + profile + ".untrusted\""), std::string::npos) << Notices()[0];
    {
        SCOPED_TRACE("the second run, on the same home");
        Run(&pages);
    }
    EXPECT_EQ(Notices().size(), 1u) << "told once";
    EXPECT_EQ(server_.RequestCount(), 0u) << "the planted service heard of the account";
    ASSERT_EQ(pages.size(), 2u);
    for (const std::string& page : pages)
        EXPECT_EQ(page.rfind(ServiceSite(DefaultWebServiceSettings().endpoint), 0), 0u) << page;
    std::string clear;
    EXPECT_EQ(UnprotectText(app.GetProfileStringA(kSystemBuilderSection, "Password", ""), &clear,
                            PasswordPlace(DefaultWebServiceSettings().endpoint)),
              StoredSecret::Protected)
        << "kept for the built-in service";
    EXPECT_EQ(app.GetProfileStringA(kSystemBuilderSection, "UserName", ""), "")
        << "nor the account it gave, which could be a stranger's";
    unsetenv("https_proxy");
}

// Without an account a refused query says why on the account line (not only with a beep);
// once the operator gives the account, a double-click on the Countries already selected
// starts the first queries from there.
TEST_F(SystemBuilderTest, ARefusedQuerySaysWhyAndTheListsLoadOnceTheAccountIsGiven) {
    Write("Password", "");
    Open();
    dialogs.Clear();
    EXPECT_EQ(view->StartQuery(query::ZipcodeInfo, 94110, view->SearchResultsItem(), nullptr), nullptr);
    EXPECT_EQ(std::string(view->AccountText()), CSystemBuilder::kNeedsAccount);
    EXPECT_EQ(dialogs.MessageBeeps().size(), 1u);
    view->Tree().SelectItem(view->CountriesItem());
    EXPECT_EQ(server_.RequestCount(), 0u);

    TypePasswordAndOpenCountries("secret");
    EXPECT_TRUE(view->Busy()) << "the first query starts at once";
    WaitIdle();
    EXPECT_EQ(Operations(), kStartOperations);
    EXPECT_EQ(Children(view->CountriesItem()),
              (std::vector<std::string>{"Canada, CA (#2)", "United States, US (#1)"}));
    EXPECT_EQ(std::string(view->AccountText()), "Your account expires on 2027-06-30.");
}

TEST_F(SystemBuilderTest, AFailingAccountQueryDropsTheRest) {
    server_.SetFailure(RadioDatabaseServer::Failure::SoapFault, "getUserData");
    Open();
    EXPECT_EQ(Operations(), std::vector<std::string>{"getUserData"});
    EXPECT_EQ(std::string(view->AccountText()), "Account not valid or no Internet connection.");
    EXPECT_EQ(view->AccountColor(), RGB(255, 0, 0));
    ExpectAReadableAccountLine(*view);
    EXPECT_TRUE(dialogs.Boxes().empty());
    EXPECT_TRUE(Children(view->CountriesItem()).empty());
}

TEST_F(SystemBuilderTest, AFailedQueryShowsNetworkErrorAndDropsTheQueriesBehindIt) {
    server_.SetFailure(RadioDatabaseServer::Failure::Http500, "getCountryList");
    Open();
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    const auto box = dialogs.Boxes().front();
    EXPECT_EQ(box.caption, "Network Error");
    EXPECT_EQ(box.type, UINT(MB_ICONSTOP | MB_OK));
    EXPECT_NE(box.text.find("Please check your network."), std::string::npos);
    EXPECT_NE(box.text.find("\tQuery Type:\t225\r\n"), std::string::npos);
    EXPECT_NE(box.text.find("\tParameter A:\t0\r\n\tParameter B:\t0"), std::string::npos);
    EXPECT_EQ(dialogs.MessageBeeps(), std::vector<UINT>{MB_ICONASTERISK});
    EXPECT_TRUE(Children(view->CountriesItem()).empty());
    EXPECT_EQ(view->ItemRecord(view->CountriesItem()), nullptr);
    // The metro areas queued behind it were never asked for.
    EXPECT_EQ(Operations().back(), "getCountryList");
}

// An answer the guard refused is no network trouble: the operator reads why it was refused.
TEST_F(SystemBuilderTest, ARefusedAnswerSaysSoAndWhy) {
    std::string attributes;
    for (int index = 0; index < 40000; ++index)
        attributes += " a" + std::to_string(index) + "='" + std::to_string(index) + "'";
    const std::string answer = "<?xml version=\"1.0\"?><SOAP-ENV:Envelope "
                               "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                               "<SOAP-ENV:Body><ns1:getCountryListResponse" +
                               attributes + "/></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    server_.SetCraftedAnswer("getCountryList", answer);
    Open();
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    const auto box = dialogs.Boxes().front();
    EXPECT_EQ(box.caption, "Answer Refused");
    EXPECT_EQ(
        box.text.rfind("The answer of the Radio Reference database service was refused: an element carries "
                       "more than 64 attributes.\r\nNothing of it is shown.\r\n\r\n\tError code:\t44\r\n"
                       "\tQuery Type:\t225\r\n",
                       0),
        0u)
        << box.text;
    EXPECT_EQ(box.text.find("network"), std::string::npos);
    EXPECT_TRUE(Children(view->CountriesItem()).empty());

    // The account's answer refused: its line says so.
    server_.SetCraftedAnswer("getCountryList", "");
    server_.SetCraftedAnswer("getUserData", answer);
    view->OnClearCache();
    WaitIdle();
    EXPECT_EQ(std::string(view->AccountText()),
              "The service's answer was refused: an element carries more than 64 attributes.");
    EXPECT_EQ(view->AccountColor(), RGB(255, 0, 0));
}

TEST_F(SystemBuilderTest, TheCountryAndMetroLimitsListOnlyTheirOwn) {
    struct Case {
        int country, metro;
        std::vector<std::string> countries, metros;
    };
    const Case cases[] = {
        {2, 1, {"Canada, CA (#2)"}, {"Bay Area (#1)"}},
        {99, 99, {}, {}},
    };
    WriteInt("LimitCountry", 1);
    WriteInt("LimitMetro", 1);
    for (const Case& c : cases) {
        WriteInt("ShowOnlyCountry", c.country);
        WriteInt("ShowOnlyMetro", c.metro);
        Open();
        EXPECT_EQ(Children(view->CountriesItem()), c.countries);
        EXPECT_EQ(Children(view->MetroAreasItem()), c.metros);
        EXPECT_EQ(view->ItemRecordKind(view->CountriesItem()), record_kind::Countries);
        EXPECT_TRUE(view->Tree().GetItemBold(view->CountriesItem()));
        frame->systemBuilderFrame->SendMessage(WM_CLOSE);
        ProcessPendingEvents();
    }
}

// 6,000 modes of long names (about 1 MB), the last named `last`.
std::string LargeModeList(const std::string& last) {
    constexpr int kModes = 6000;
    std::string items;
    for (int index = 0; index < kModes; ++index)
        items += "<item><mode>" + std::to_string(index) + "</mode><modeName>" +
                 (index + 1 == kModes ? last : "Mode " + std::string(150, 'm')) + "</modeName></item>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOAP-ENV:Envelope "
           "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
           "xmlns:ns1=\"urn:veltrim:radio-database\"><SOAP-ENV:Body><ns1:getModeResponse><return "
           "SOAP-ENC:arrayType=\"ns1:mode[" +
           std::to_string(kModes) + "]\">" + items +
           "</return></ns1:getModeResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// The tree's items point into the answers they came from, which stay as long as it shows them;
// an answer the window only reads (a lookup table) goes with its query.
TEST_F(SystemBuilderTest, AnAnswerStaysWhileTheTreeShowsItAndNoLonger) {
    Open();
    server_.SetCraftedAnswer("getMode", LargeModeList("First"));
    view->StartQuery(query::Mode, 0, nullptr, nullptr);
    WaitIdle();
    const size_t afterOne = HeapBytesInUse();
    for (int answer = 2; answer <= 20; ++answer) {
        server_.SetCraftedAnswer("getMode", LargeModeList("Answer " + std::to_string(answer)));
        view->StartQuery(query::Mode, 0, nullptr, nullptr);
        WaitIdle();
    }
    server_.SetCraftedAnswer("getMode", LargeModeList("Next"));
    const size_t afterTwenty = HeapBytesInUse();
    EXPECT_EQ(view->ModeNames().GetString(5999), "Answer 20");
    EXPECT_LT(afterTwenty, afterOne + (size_t(4) << 20))
        << "grew by " << (afterTwenty - afterOne) / 1024 << " KB over 19 answers";

    // The countries' records, from an answer before all those, still give a country its number.
    HTREEITEM country = Child(view->CountriesItem(), "Canada, CA (#2)");
    ASSERT_NE(country, nullptr);
    view->Tree().SelectItem(country);
    WaitIdle();
    const auto requests = server_.Requests();
    ASSERT_EQ(requests.back().operation, "getCountryInfo");
    EXPECT_EQ(requests.back().elements.at("coid"), "2");
    EXPECT_EQ(Children(country).size(), 2u);
}

TEST_F(SystemBuilderTest, ASavedBrowsePathIsWalkedAgain) {
    const std::pair<int, int> path[] = {{68, 1}, {64, 6}, {59, 12}};
    WriteInt("QueryQueueCount", 3);
    for (int i = 0; i < 3; ++i) {
        WriteInt(("QueryElement" + std::to_string(i) + "Type").c_str(), path[i].first);
        WriteInt(("QueryElement" + std::to_string(i) + "Code").c_str(), path[i].second);
    }
    Open();
    std::vector<std::string> expected = kStartOperations;
    expected.insert(expected.end(), {"getCountryInfo", "getStateInfo", "getCountyInfo"});
    EXPECT_EQ(Operations(), expected);
    HTREEITEM country = Child(view->CountriesItem(), "United States, US (#1)");
    ASSERT_NE(country, nullptr);
    HTREEITEM state = Child(country, "California");
    ASSERT_NE(state, nullptr);
    // Counties sorted by text, then the folders.
    EXPECT_EQ(Children(state),
              (std::vector<std::string>{"Alameda County, N 37 39.000, W 121 54.600, 20", "Marin County",
                                        "Statewide Agencies", "Statewide Trunk Systems"}));
    HTREEITEM county = view->Tree().GetChildItem(state);
    EXPECT_EQ(Children(county), (std::vector<std::string>{"Fire", "Agencies", "Trunk Systems"}));
}

TEST_F(SystemBuilderTest, AZipSearchShowsTheZipAndItsCountyBelowIt) {
    Open();
    ASSERT_NE(view->StartQuery(query::ZipcodeInfo, 94501, view->SearchResultsItem(), nullptr), nullptr);
    WaitIdle();
    const auto children = Children(view->SearchResultsItem());
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0], "Zip Code 94501 Alameda, N 37 46.200, W 122 16.200");
    HTREEITEM zip = view->Tree().GetChildItem(view->SearchResultsItem());
    EXPECT_EQ(Children(zip), (std::vector<std::string>{"Fire", "Agencies", "Trunk Systems"}));
    EXPECT_EQ(server_.Requests().back().elements.at("ctid"), "12");
}

TEST_F(SystemBuilderTest, ASearchResultsCountyAndAgencyOpenBelowSearchResults) {
    Open();
    view->StartQuery(query::SearchResultCounty, 12, view->SearchResultsItem(), nullptr);
    WaitIdle();
    EXPECT_EQ(std::string(view->Tree().GetItemText(view->SearchResultsItem())), "Search Results");
    EXPECT_EQ(Children(view->SearchResultsItem()),
              (std::vector<std::string>{"Fire", "Agencies", "Trunk Systems"}));
    view->StartQuery(query::SearchResultAgency, 100, view->SearchResultsItem(), nullptr);
    WaitIdle();
    EXPECT_EQ(std::string(view->Tree().GetItemText(view->SearchResultsItem())), "Search Results");
    EXPECT_EQ(Children(view->SearchResultsItem()).back(), "Fire");
    EXPECT_EQ(server_.Requests().back().operation, "getAgencyInfo");
}

TEST_F(SystemBuilderTest, FrequenciesAndFrequencySearchesReadTheirTexts) {
    Open();
    view->StartQuery(query::SubcatFreqs, 700, view->SearchResultsItem(), nullptr);
    view->StartQuery(query::SearchCountyFreq, 12, "154.25", "", view->SearchResultsItem(), nullptr);
    WaitIdle();
    HTREEITEM results = view->SearchResultsItem();
    const auto children = Children(results);
    ASSERT_EQ(children.size(), 3u);
    // Sorted by the output frequency.
    EXPECT_EQ(children[0], "153.8900, (158.9700), KAB123, 127.3 PL, Fire Tac, AM, FD DISP");
    EXPECT_EQ(children[1], "154.4300, KAB123, 127.3 PL, Fire Dispatch, FM, FD DISP");
    EXPECT_EQ(children[2], "Search County Results for 154.2500");
    HTREEITEM title = Child(results, children[2]);
    EXPECT_EQ(Children(title), std::vector<std::string>{"154.2500, KAB123, Fire Dispatch, FM"});
}

TEST_F(SystemBuilderTest, RecentItemsAndPositionTexts) {
    Open();
    EXPECT_EQ(CSystemBuilder::FormatLatLon("0", "0"), "");
    EXPECT_EQ(CSystemBuilder::FormatLatLon("", "12"), "");
    EXPECT_NE(CSystemBuilder::FormatLatLon("0.0", "0"), "");
    EXPECT_EQ(CSystemBuilder::FormatLatLon("37.65", "-121.91"), "N 37 39.000, W 121 54.600");
    const time_t now = std::time(nullptr);
    const struct {
        time_t time;
        bool red;
    } cases[] = {{now - 2592000, false}, {now - 2591999, true}, {now + 3600, false}, {now, true}};
    for (const auto& c : cases) {
        HTREEITEM item = view->Tree().InsertItem("recent", view->SearchResultsItem());
        view->MarkRecentItem(c.time, item);
        EXPECT_EQ(view->Tree().GetItemColor(item) == RGB(255, 0, 0), c.red) << now - c.time;
    }
}

TEST(CompareFrequenciesTest, OrdersFrequencyRecordsByOutputAndOtherKindsFirst) {
    soap* context = soap_new();
    ns1__freq* low = soap_new_ns1__freq(context);
    ns1__freq* high = soap_new_ns1__freq(context);
    low->out = soap_strdup(context, "153.89");
    high->out = soap_strdup(context, "851.0125");
    ns1__County* county = soap_new_ns1__County(context);
    ns1__TrsSiteLicense* licence = soap_new_ns1__TrsSiteLicense(context);
    // The kinds come from the map only: a record is never asked for its class, so a licence
    // sorted among frequencies is not called through the frequency's class.
    const CSystemBuilder::RecordKinds kinds{{low, record_kind::Freq},
                                            {high, record_kind::Freq},
                                            {county, record_kind::County},
                                            {licence, record_kind::TrsSiteLicense}};
    const auto compare = [&kinds](const void* a, const void* b) {
        return CSystemBuilder::CompareFrequencies(LPARAM(a), LPARAM(b), LPARAM(&kinds));
    };
    EXPECT_LT(compare(low, high), 0);
    EXPECT_GT(compare(high, low), 0);
    EXPECT_EQ(compare(low, low), 0);
    EXPECT_LT(compare(nullptr, low), 0);
    EXPECT_GT(compare(high, county), 0);
    EXPECT_LT(compare(licence, county), 0);
    EXPECT_EQ(compare(licence, licence), 0);
    // A record the map does not know orders as one without a record.
    EXPECT_LT(compare(soap_new_ns1__freq(context), low), 0);
    soap_destroy(context);
    soap_end(context);
    soap_free(context);
}

TEST_F(SystemBuilderTest, OneAnswerAddsABoundedNumberOfItemsAndSaysTheRestWasLeftOut) {
    // 21 sites of 1000 frequencies: more items than one answer may add.
    server_.SetTrsSize(21, 1000, 1, 1);
    Open();
    view->StartQuery(query::TrsBySysid, "4A2C", view->SearchResultsItem(), nullptr);
    WaitIdle();
    HTREEITEM group = Child(view->SearchResultsItem(), "Trunk Radio Systems with ID Code 4A2C");
    ASSERT_NE(group, nullptr);
    HTREEITEM system = Child(group, "Statewide Radio System, Sacramento");
    ASSERT_NE(system, nullptr);
    view->Tree().SelectItem(system);
    WaitIdle();
    CTreeCtrl& tree = view->Tree();
    size_t siteItems = 0;
    std::vector<HTREEITEM> notes;
    const std::string note = "More items were left out: one answer shows at most " +
                             std::to_string(CSystemBuilder::kMaxResultItems) + " items.";
    for (HTREEITEM child = tree.GetChildItem(system); child; child = tree.GetNextSiblingItem(child)) {
        if (std::string(tree.GetItemText(child)).rfind("#", 0) != 0) continue;
        ++siteItems;
        for (HTREEITEM item = tree.GetChildItem(child); item; item = tree.GetNextSiblingItem(item)) {
            if (std::string(tree.GetItemText(item)) == note)
                notes.push_back(item);
            else
                ++siteItems;
        }
    }
    EXPECT_EQ(siteItems, CSystemBuilder::kMaxResultItems);
    ASSERT_EQ(notes.size(), 1u) << "one item says that the rest was left out";
    EXPECT_EQ(view->ItemRecord(notes.front()), nullptr);
    EXPECT_EQ(tree.GetChildItem(notes.front()), nullptr);
}

TEST_F(SystemBuilderTest, TheSearchDialogKeepsWhatItTookOver) {
    Open();
    WhenShown<CRRSearch>([](CRRSearch& search) {
        search.GetDlgItem(IDC_RR_CALLSIGN)->SetWindowText("TYPED");
        search.SendMessage(WM_COMMAND, IDCANCEL);
    });
    CRRSearch cancelled(view);
    cancelled.DoModal();
    EXPECT_EQ(app.GetProfileStringA(kSystemBuilderSection, "SearchCallsign", "?"), "");
    EXPECT_EQ(app.GetProfileStringA(kSystemBuilderSection, "SearchUnits", "?"), "miles");

    WhenShown<CRRSearch>([](CRRSearch& search) {
        search.GetDlgItem(IDC_RR_LATITUDE)->SetWindowText("37.7");
        search.GetDlgItem(IDC_RR_LONGITUDE)->SetWindowText("-122.2");
        search.GetDlgItem(IDC_RR_RANGE)->SetWindowText("5");
        search.SendMessage(WM_COMMAND, IDC_RR_SEARCH_NEARBY);
    });
    CRRSearch nearby(view);
    EXPECT_EQ(nearby.DoModal(), IDOK);
    WaitIdle();
    const auto request = server_.Requests().back();
    EXPECT_EQ(request.operation, "fccGetProxCallsigns");
    EXPECT_EQ(request.elements.at("unit"), "m");
    EXPECT_EQ(request.elements.at("lat"), "37.7");
    EXPECT_EQ(app.GetProfileStringA(kSystemBuilderSection, "SearchRange", ""), "5");

    WhenShown<CRRTextSearch>([](CRRTextSearch& search) {
        search.GetDlgItem(IDC_RR_SEARCH_TEXT)->SetWindowText("Fire");
        search.SendMessage(WM_COMMAND, IDCANCEL);
    });
    CRRTextSearch text(view);
    EXPECT_EQ(text.DoModal(), IDCANCEL);
    EXPECT_EQ(app.GetProfileStringA(kSystemBuilderSection, "SearchText", "?"), "?");
}

TEST_F(SystemBuilderTest, CachedAnswersServeAResetAndDeletingThemKeepsTheTree) {
    WriteInt("Cache_limit", 10);
    Open();
    ASSERT_EQ(server_.RequestCount(), 9u);
    const auto countries = Children(view->CountriesItem());
    // A data reset asks the account again; the lookups and lists come from the cache.
    view->OnClearCache();
    WaitIdle();
    EXPECT_EQ(server_.RequestCount(), 10u);
    EXPECT_EQ(Children(view->CountriesItem()), countries);
    // Deleting the cached answers leaves the tree; the next reset goes to the network.
    view->OnDeleteCachedResponses();
    EXPECT_EQ(Children(view->CountriesItem()), countries);
    view->OnClearCache();
    WaitIdle();
    EXPECT_EQ(server_.RequestCount(), 19u);
}

TEST_F(SystemBuilderTest, SettingsAreStoredWhenTheirFieldsLoseTheFocus) {
    Open();
    const auto leave = [&](UINT id, const char* text) {
        CWnd* edit = view->GetDlgItem(id);
        ASSERT_NE(edit, nullptr);
        edit->SetWindowText(text);
        view->SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), LPARAM(edit->m_hWnd));
        ProcessPendingEvents();
    };
    const size_t before = server_.RequestCount();
    leave(IDC_SB_CACHE_LIMIT, "30");
    EXPECT_EQ(app.GetProfileIntA(kSystemBuilderSection, "Cache_limit", -1), 30);
    leave(IDC_SB_CACHE_LIMIT, "91"); // refused by the range check: nothing stored
    EXPECT_EQ(app.GetProfileIntA(kSystemBuilderSection, "Cache_limit", -1), 30);
    leave(IDC_SB_CACHE_LIMIT, "30"); // the operator puts it right before leaving the field
    // The metro id with its limit off: stored, the tree stays.
    leave(IDC_SB_METRO_ID, "2");
    WaitIdle();
    EXPECT_EQ(app.GetProfileIntA(kSystemBuilderSection, "ShowOnlyMetro", -1), 2);
    EXPECT_EQ(server_.RequestCount(), before);
    EXPECT_EQ(Children(view->MetroAreasItem()).size(), 2u);
    // With the limit on, the tree and the answers are made again: only metro area 2.
    view->GetDlgItem(IDC_SB_LIMIT_METRO)->SendMessage(BM_SETCHECK, BST_CHECKED);
    view->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SB_LIMIT_METRO, BN_CLICKED),
                      LPARAM(view->GetDlgItem(IDC_SB_LIMIT_METRO)->m_hWnd));
    WaitIdle();
    EXPECT_EQ(app.GetProfileIntA(kSystemBuilderSection, "LimitMetro", -1), 1);
    EXPECT_EQ(Children(view->MetroAreasItem()), std::vector<std::string>{"Central Valley (#2)"});
    // The account is asked afresh; the lists come from the cache (30 days now).
    EXPECT_EQ(server_.RequestCount(), before + 1);
    // A new password is stored protected.
    leave(IDC_SB_PASSWORD, "other");
    std::string clear;
    EXPECT_EQ(UnprotectText(app.GetProfileStringA(kSystemBuilderSection, "Password", ""), &clear,
                            PasswordPlace(server_.Endpoint())),
              StoredSecret::Protected);
    EXPECT_EQ(clear, "other");

    // The next window reads the stored values.
    frame->systemBuilderFrame->SendMessage(WM_CLOSE);
    ProcessPendingEvents();
    Open();
    CString shown;
    view->GetDlgItem(IDC_SB_CACHE_LIMIT)->GetWindowText(shown);
    EXPECT_EQ(std::string(shown), "30");
    EXPECT_EQ(server_.Requests().back().elements.at("authInfo.password"), "other");
}

TEST_F(SystemBuilderTest, AStoredPathCountOutsideItsRangeReadsAtMostTen) {
    const struct {
        int count;
        size_t walked;
    } cases[] = {{-5, 0}, {1000, 3}};
    WriteInt("QueryElement0Type", 68);
    WriteInt("QueryElement0Code", 1);
    WriteInt("QueryElement1Type", 64);
    WriteInt("QueryElement1Code", 6);
    WriteInt("QueryElement2Type", 59);
    WriteInt("QueryElement2Code", 12);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        WriteInt("QueryQueueCount", c.count);
        const size_t before = server_.RequestCount();
        Open();
        EXPECT_EQ(server_.RequestCount() - before, kStartOperations.size() + c.walked);
        frame->systemBuilderFrame->SendMessage(WM_CLOSE);
        ProcessPendingEvents();
    }
}

TEST_F(SystemBuilderTest, TheFormsPassTheLint) {
    for (const DialogTemplate& form : {SystemBuilderForm(), RRSearchForm(), RRTextSearchForm()}) {
        EXPECT_EQ(LintDialogTemplate(form), std::vector<std::string>{});
    }
}

} // namespace
