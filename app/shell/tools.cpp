/*
 * Keeps the list of external tools, reads and writes it as a compact binary form, and turns it
 * into buttons that start programs or open documents. ReadToolsFile checks and decodes a file into
 * the shared ToolList, leaving it empty on failure. At each bar layout CControlTools rebuilds one
 * button per record and gives it a one-based tag, which ToolForTag maps back to the record.
 * LaunchTool plans the start and hands it to toolLaunchHook, which can be replaced. The tags
 * follow positions in the list, so a changed list needs a new layout before its buttons match.
 */
#include "mfc/precompiled.h"

#include "shell/tools.h"

#include "win/configured_program.h"
#include "win/dialogs.h"
#include "win/file_kit.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

IMPLEMENT_DYNCREATE(CControlTools, CXTPControlButton)

namespace {

// Values that announce a wider or differently encoded length instead of being one. A string of up
// to 254 bytes therefore needs a single length byte.
constexpr uint8_t kByteEscape = 0xFF;
constexpr uint16_t kWordEscape = 0xFFFF;
constexpr uint16_t kUnicodeMark = 0xFFFE;

// Reads little-endian values from front to back. It keeps a reference, so the string must outlive
// it. A false result may leave the position partway through a value, so callers stop at the first
// failure.
class Reader {
public:
    explicit Reader(const std::string& data) : data_(data) {}
    bool Byte(uint8_t& value) {
        if (at_ + 1 > data_.size()) return false;
        value = uint8_t(data_[at_++]);
        return true;
    }
    bool Word(uint16_t& value) {
        uint8_t low = 0, high = 0;
        if (!Byte(low) || !Byte(high)) return false;
        value = uint16_t(low | (high << 8));
        return true;
    }
    bool Dword(uint32_t& value) {
        uint16_t low = 0, high = 0;
        if (!Word(low) || !Word(high)) return false;
        value = uint32_t(low) | (uint32_t(high) << 16);
        return true;
    }
    // A count below 0xFFFF takes two bytes, so 5 is 05 00; 0xFFFF says that a 32-bit count
    // follows.
    bool Count(uint32_t& value) {
        uint16_t word = 0;
        if (!Word(word)) return false;
        if (word != kWordEscape) {
            value = word;
            return true;
        }
        return Dword(value);
    }
    // The length after an 8-bit prefix; `unicode` when the prefix marks UTF-16 characters.
    bool Length(uint32_t& length, bool& unicode) {
        unicode = false;
        uint8_t byte = 0;
        if (!Byte(byte)) return false;
        if (byte != kByteEscape) {
            length = byte;
            return true;
        }
        uint16_t word = 0;
        if (!Word(word)) return false;
        if (word == kUnicodeMark) {
            unicode = true;
            bool again = false;
            // The length after the mark is written in the same way as for 8-bit strings, but a
            // further mark in it makes the read fail.
            return Length(length, again) && !again;
        }
        if (word != kWordEscape) {
            length = word;
            return true;
        }
        return Dword(length);
    }
    bool String(std::string& text) {
        uint32_t length = 0;
        bool unicode = false;
        if (!Length(length, unicode)) return false;
        // A marked length counts characters of two bytes. The product is 64 bits wide because
        // doubling a 32-bit length such as 0x80000000 would otherwise wrap to 0 and pass the next
        // check.
        const uint64_t bytes = uint64_t(length) * (unicode ? 2 : 1);
        // The position never passes the end, so the subtraction cannot wrap. Checking before the
        // copy keeps a false length from allocating memory.
        if (bytes > data_.size() - at_) return false;
        const std::string raw = data_.substr(at_, size_t(bytes));
        at_ += size_t(bytes);
        if (!unicode) {
            // 8-bit text is in the system's local encoding and becomes UTF-8 in memory; PutString
            // converts the other way.
            text = QString::fromLocal8Bit(raw.data(), int(raw.size())).toStdString();
        } else {
            QString converted;
            for (size_t i = 0; i + 1 < raw.size(); i += 2)
                converted.append(QChar(ushort(uint8_t(raw[i]) | (uint8_t(raw[i + 1]) << 8))));
            text = converted.toStdString();
        }
        return true;
    }
    bool AtEnd() const { return at_ == data_.size(); }
    size_t Remaining() const { return data_.size() - at_; }

private:
    const std::string& data_;
    size_t at_ = 0;
};

void PutWord(std::string& out, uint16_t value) {
    out.push_back(char(value & 0xFF));
    out.push_back(char(value >> 8));
}

void PutDword(std::string& out, uint32_t value) {
    PutWord(out, uint16_t(value & 0xFFFF));
    PutWord(out, uint16_t(value >> 16));
}

void PutString(std::string& out, const std::string& text) {
    // The length written is that of the converted bytes, which can differ from the UTF-8 size.
    const QByteArray local = QString::fromStdString(text).toLocal8Bit();
    const uint32_t length = uint32_t(local.size());
    // 254 bytes are announced by FE alone, 255 by FF FF 00.
    if (length < kByteEscape) {
        out.push_back(char(length));
    } else {
        out.push_back(char(kByteEscape));
        if (length < kWordEscape) {
            PutWord(out, uint16_t(length));
        } else {
            PutWord(out, kWordEscape);
            PutDword(out, length);
        }
    }
    out.append(local.constData(), size_t(local.size()));
}

std::function<bool(const ToolLaunch&)> DefaultLauncher() {
    return [](const ToolLaunch& launch) {
        if (!launch.program) {
            const QString target = QString::fromStdString(launch.target);
            // A scheme must have more than one letter, so that the drive in a path such as
            // C:\map.kml is not taken for one. "notes.txt" has none and becomes a local file.
            const QUrl url = QUrl(target).scheme().size() > 1 ? QUrl(target) : QUrl::fromLocalFile(target);
            return QDesktopServices::openUrl(url);
        }
        QStringList arguments;
        for (const std::string& argument : launch.arguments)
            arguments << QString::fromStdString(argument);
        // The arguments go to the program as a list, with no shell to interpret them, and the call
        // does not wait for the program to end.
        return QProcess::startDetached(QString::fromStdString(launch.target), arguments,
                                       QString::fromStdString(launch.directory));
    };
}

} // namespace

std::function<bool(const ToolLaunch& launch)> toolLaunchHook = DefaultLauncher();

std::vector<CToolRec>& ToolList() {
    static std::vector<CToolRec> tools;
    return tools;
}

std::string StoreTools(const std::vector<CToolRec>& tools) {
    std::string out;
    if (tools.size() < kWordEscape) {
        PutWord(out, uint16_t(tools.size()));
    } else {
        PutWord(out, kWordEscape);
        PutDword(out, uint32_t(tools.size()));
    }
    // The order of the four strings is the format and must match LoadTools. The icon is not
    // written.
    for (const CToolRec& tool : tools) {
        PutString(out, tool.name);
        PutString(out, tool.parameters);
        PutString(out, tool.file);
        PutString(out, tool.directory);
    }
    return out;
}

// All or nothing: a failure in a late record also discards the ones read before it. `error` may be
// null and is written on failure alone.
std::optional<std::vector<CToolRec>> LoadTools(const std::string& stored, std::string* error) {
    auto fail = [error](const char* why) -> std::optional<std::vector<CToolRec>> {
        if (error) *error = why;
        return std::nullopt;
    };
    Reader reader(stored);
    uint32_t count = 0;
    if (!reader.Count(count)) return fail("the file ends before its count");
    // Each record takes at least four bytes: a count larger than the rest can hold lies.
    if (uint64_t(count) * 4 > reader.Remaining()) return fail("the count is larger than the file holds");
    std::vector<CToolRec> tools;
    for (uint32_t i = 0; i < count; ++i) {
        CToolRec tool;
        if (!reader.String(tool.name) || !reader.String(tool.parameters) || !reader.String(tool.file) ||
            !reader.String(tool.directory))
            return fail("a record is shorter than its lengths say");
        tools.push_back(std::move(tool));
    }
    if (!reader.AtEnd()) return fail("bytes follow the last record");
    return tools;
}

void ReadToolsFile(const std::string& path) {
    // Cleared first, so that each early return below leaves no tools from an earlier read.
    ToolList().clear();
    if (path.empty()) return;
    struct stat info {};
    // A missing file is normal and gives no message. lstat does not follow links, so a link to
    // nowhere counts as present and goes on to the checks.
    if (lstat(path.c_str(), &info) != 0 && errno == ENOENT) return;
    std::string error;
    std::optional<std::vector<CToolRec>> tools;
    std::string bytes;
    // Each tool names a program the buttons start with the user's rights: a file anybody else
    // could have written or put there is not used.
    if (std::string why = ConfigurationFileRefusal(path); !why.empty())
        error = why;
    else if (!ReadWholeFile(path, bytes, kToolsFileLimit))
        error = errno == EFBIG ? "it is larger than the 1 MB a tools file may be" : std::strerror(errno);
    else
        tools = LoadTools(bytes, &error);
    // Covers refusal, read failure and bad content alike. A valid file with no records still
    // yields a list, so it gives no box.
    if (!tools) {
        const std::string text = "The tools file \"" + path + "\" is not usable: " + error + ".";
        MessageBoxA(0, text.c_str(), "External Tools", MB_OK | MB_ICONWARNING);
        return;
    }
    ToolList() = std::move(*tools);
}

ToolLaunch PlanToolLaunch(const CToolRec& tool) {
    ToolLaunch launch;
    launch.target = tool.file;
    launch.directory = tool.directory;
    const QFileInfo info(QString::fromStdString(tool.file));
    // Both tests are needed, since directories usually carry the execute bit too. Whatever fails
    // them is opened as a document and its parameters are not used.
    launch.program = info.isFile() && info.isExecutable();
    if (launch.program)
        for (const QString& argument : QProcess::splitCommand(QString::fromStdString(tool.parameters)))
            launch.arguments.push_back(argument.toStdString());
    return launch;
}

bool LaunchTool(const CToolRec& tool) {
    // An empty hook counts as a failed launch instead of being called.
    return toolLaunchHook && toolLaunchHook(PlanToolLaunch(tool));
}

const CToolRec* ToolForTag(DWORD tag) {
    // Tags start at one, so 0 means no tool; with two records, 1 and 2 are valid. The pointer
    // returned refers into the shared list and is lost when that list is replaced.
    if (tag == 0 || tag > ToolList().size()) return nullptr;
    return &ToolList()[tag - 1];
}

// CControlTools

void CControlTools::OnBeforeBarLayout() {
    CXTPToolBar* bar = GetParent();
    if (!bar) return;
    const int index = GetIndex();
    // Removes the unbroken run of tool buttons behind the placeholder. Each removal moves the next
    // one to the same place, and the placeholder's own index does not change.
    while (index + 1 < bar->GetControlCount() && bar->GetControl(index + 1)->GetID() == ID_TOOL_BUTTON)
        bar->RemoveControl(index + 1);
    if (bar->IsCustomizeMode()) {
        SetHideFlags(0);
        SetEnabled(TRUE);
        return;
    }
    const std::vector<CToolRec>& tools = ToolList();
    // With no tools the placeholder stays visible but greyed. Enabling it again is needed just for
    // customising, as it is hidden when there are tools.
    if (tools.empty()) {
        SetHideFlags(0);
        SetEnabled(FALSE);
        return;
    }
    SetHideFlags(1);
    // Each button is added after the one before it; adding them all after the placeholder would
    // reverse the list.
    CXTPControl* previous = this;
    for (size_t i = 0; i < tools.size(); ++i) {
        CXTPControl* button = bar->AddControlAfter(previous, ID_TOOL_BUTTON, tools[i].name.c_str(), TRUE);
        if (!button) return;
        // The hidden placeholder cannot show its separator, so the first button takes it over.
        if (i == 0 && GetBeginGroup()) button->SetBeginGroup(TRUE);
        button->SetFlags(button->GetFlags() | kControlFlagManualUpdate);
        button->SetTag(DWORD(i + 1));
        button->SetIconId(int(tools[i].iconId));
        previous = button;
    }
}

// Dropping is allowed on popup bars alone. `effect` is changed on refusal and left as it was on
// acceptance.
BOOL CControlTools::IsCustomizeDragOverAvail(CXTPToolBar* bar, DWORD& effect) {
    if (bar && bar->GetBarType() == kBarTypePopup) return TRUE;
    effect = kDropEffectNone;
    return FALSE;
}

// The caller owns the copy. Creating this class here keeps OnBeforeBarLayout working in it; CopyTo
// brings over the common state such as the ID.
CXTPControl* CControlTools::Clone(BOOL) const {
    auto* copy = new CControlTools;
    CopyTo(copy);
    return copy;
}
