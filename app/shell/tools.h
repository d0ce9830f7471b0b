// External tools: the program-wide list of tool records, its stored form, the menu control that
// stands for the whole list, and how a tool is started.
//
// Stored form: a count (16-bit, or 0xFFFF then 32-bit), then per record four strings (name,
// parameters, file, directory), each a length prefix (8-bit; 0xFF then 16-bit; 0xFFFF then
// 32-bit) and the characters. A 0xFF, 0xFFFE prefix marks UTF-16 characters, its length
// following in the same form. Read at start from "Tools.dat" in the user's configuration
// folder when present.
#pragma once

#include "mfc/object.h"
#include "toolkit/tool_bar.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

inline constexpr UINT ID_TOOL_BUTTON = 29375;
inline constexpr const char* kToolsFileName = "Tools.dat";
// A list of tools is a few hundred bytes a tool: a larger file is not one.
inline constexpr std::size_t kToolsFileLimit = std::size_t(1) << 20;

class CToolRec : public CObject {
public:
    CToolRec() = default;
    CToolRec(const char* name, const char* file) : name(name ? name : ""), file(file ? file : "") {}

    // Not stored: the icon of the tool's button.
    uint32_t iconId = 0;
    std::string name;
    std::string parameters;
    std::string file;
    std::string directory;
};

// The tools list of the run.
std::vector<CToolRec>& ToolList();

// The stored form of a list.
std::string StoreTools(const std::vector<CToolRec>& tools);
// The list a stored form holds; empty with `error` set when it is short, lies about a length or
// count, or carries bytes after the last record.
std::optional<std::vector<CToolRec>> LoadTools(const std::string& stored, std::string* error = nullptr);
// Reads the tools file of the user's configuration folder into the list. A missing file leaves
// the list empty; a bad one, one larger than kToolsFileLimit or one somebody else could have
// written also leaves it empty and is reported with a message box.
void ReadToolsFile(const std::string& path);

// How a tool starts: a program, with its parameters split into arguments, in its folder; or a
// document (or address), with the desktop's viewer. Never through a shell.
struct ToolLaunch {
    bool program = false;
    std::string target;
    std::vector<std::string> arguments;
    std::string directory;
};
ToolLaunch PlanToolLaunch(const CToolRec& tool);
// Starts the tool; the default hook starts it with QProcess or QDesktopServices.
extern std::function<bool(const ToolLaunch& launch)> toolLaunchHook;
bool LaunchTool(const CToolRec& tool);

// A menu control standing for the tools: each time its bar lays out it puts one temporary
// button per tool (command 29375, tag = the record's index + 1) right after itself.
class CControlTools : public CXTPControlButton {
    DECLARE_DYNCREATE(CControlTools)
public:
    void OnBeforeBarLayout() override;
    BOOL IsCustomizeDragOverAvail(CXTPToolBar* bar, DWORD& effect) override;
    CXTPControl* Clone(BOOL recursive) const override;
};

// The record a tool button's tag names, or null for a tag that names none.
const CToolRec* ToolForTag(DWORD tag);
