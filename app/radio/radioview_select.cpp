// The view class of a radio window, chosen by the radio's type. Classes are resolved by their
// run-time class name, so a model view that is not in the program yet leaves the plain
// CRadioView in its place.
#include "mfc/precompiled.h"

#include "radio/radioview.h"

#include "shell/app_classes.h"
#include "shell/rig.h"

#include "dravik/scan_app.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Maps a rig to the run-time class of its window's view. The radio's type picks a row of a
// constant table, a flag on the rig may choose between the row's two class names, and the name is
// then looked up among the run-time classes. A null rig, a rig without a radio, an unlisted type
// and an unusable class all end at CRadioView, so the selection always yields a class.
enum class Condition { None, BrowseOnly, Option3Bit0 };

// A row with a condition needs both names, since either can be returned; with Condition::None the
// second is never reached and stays null.
struct ViewChoice {
    std::initializer_list<int> types;
    Condition condition;
    const char* whenSet; // the class when the condition holds (or always without one)
    const char* otherwise;
};

// The first row listing a type wins, so a type repeated further down would have no effect there.
const ViewChoice kViewChoices[] = {
    {{1, 2, 28, 29}, Condition::None, "CR8500View", nullptr},
    {{4, 19, 20}, Condition::None, "COptoScanView", nullptr},
    {{6, 7}, Condition::None, "CR7100View", nullptr},
    {{8}, Condition::None, "CR9000View", nullptr},
    {{10}, Condition::None, "CNRD535View", nullptr},
    {{14, 15}, Condition::None, "CAR3000View", nullptr},
    {{17}, Condition::BrowseOnly, "CBC895View", "CBlandView"},
    {{18}, Condition::None, "CAR8000View", nullptr},
    {{30}, Condition::None, "CAR5000View", nullptr},
    {{35, 45, 51}, Condition::BrowseOnly, "CBC780View", "CBlandView"},
    {{36, 47, 50, 82, 83, 131}, Condition::None, "CAR8200View", nullptr},
    {{37}, Condition::None, "CR10View", nullptr},
    {{38}, Condition::None, "CPCR1000View", nullptr},
    {{41}, Condition::None, "COptoComView", nullptr},
    {{43}, Condition::BrowseOnly, "CBC2052View", "CBlandView"},
    {{44}, Condition::None, "CPCR100View", nullptr},
    {{63, 64, 70, 71, 89, 90, 91, 92}, Condition::BrowseOnly, "CTrunkTrackerView", "CBlandView"},
    {{78}, Condition::None, "CAROneView", nullptr},
    {{94}, Condition::None, "CBC246TView", nullptr},
    {{97}, Condition::None, "CR20View", nullptr},
    {{98}, Condition::None, "CR75View", nullptr},
    {{99}, Condition::BrowseOnly, "CBCT8View", "CBlandView"},
    {{101}, Condition::None, "CBCD396TView", nullptr},
    {{102, 105}, Condition::None, "CPCR1500View", nullptr},
    {{104, 106}, Condition::None, "CBCD996TView", nullptr},
    {{107}, Condition::None, "CBCR330View", nullptr},
    {{108, 130}, Condition::Option3Bit0, "CPCR2500SubView", "CPCR2500MainView"},
    {{128, 138}, Condition::None, "CBCD996XTView", nullptr},
    {{129}, Condition::None, "CBCD396XTView", nullptr},
};

bool Holds(Condition condition, const Rig& rig) {
    switch (condition) {
    case Condition::BrowseOnly:
        return rig.browseOnly != 0;
    case Condition::Option3Bit0:
        // Only the lowest bit counts: an Option3 of 3 gives CPCR2500SubView for type 108, while 2
        // gives CPCR2500MainView.
        return (rig.Option3 & 1) != 0;
    case Condition::None:
        break;
    }
    // Condition::None arrives here, which makes an unconditional row always use whenSet.
    return true;
}

} // namespace

const char* RadioViewClassName(const Rig* rig) {
    if (!rig || !rig->radio) return "CRadioView";
    const int type = rig->radio->type;
    for (const ViewChoice& choice : kViewChoices) {
        if (std::find(choice.types.begin(), choice.types.end(), type) == choice.types.end()) continue;
        return Holds(choice.condition, *rig) ? choice.whenSet : choice.otherwise;
    }
    return "CRadioView";
}

// Gathers both names of each row in table order, skipping nulls. Names are compared by content, so
// CBlandView, shared by several rows, is listed once. The fallback CRadioView is not included.
std::vector<std::string> RadioViewClassNames() {
    std::vector<std::string> names;
    for (const ViewChoice& choice : kViewChoices)
        for (const char* name : {choice.whenSet, choice.otherwise})
            if (name && std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
    return names;
}

const CRuntimeClass* SelectRadioViewClass(const Rig* rig) {
    const CRuntimeClass* chosen = ClassByName(RadioViewClassName(rig));
    // The name alone proves nothing about the class, so its ancestry is checked too: a class
    // outside the CRadioView family is rejected just like a name that was not found.
    if (chosen && chosen->IsDerivedFrom(RUNTIME_CLASS(CRadioView))) return chosen;
    // The model's view is not in the program yet.
    CScanApp::GetScanApp()->Trace(CRadioView::kTraceSource, __LINE__);
    return RUNTIME_CLASS(CRadioView);
}
