// The application object of the core library: where the configuration file is, who the
// product is, and the two per-user profiles (the application's own and the one the maker's
// products share).
//
// The profiles are the registry tree "Software\<company>\<product>" of the current user,
// kept in QSettings: sections are groups, values are keys. The application profile is
// company "Brakken", product "Veltrim"; the suite profile is product "Suite" of the same
// company, so that resetting the application leaves what the suite shares. When
// VELTRIM_HOME is set both live in INI files under $VELTRIM_HOME/config/<company>/ instead of
// the user's own configuration folder, so tests never touch the real profile.
//
// Every call opens the store afresh, so any thread may use the profile functions, and the
// location follows VELTRIM_HOME at the moment of the call.
#pragma once

#include "win/types.h"

#include <string>
#include <vector>

// An open key of the per-user profile tree, named by its path below the current user's
// root ("Software", company, product, section, ...). It only names the key: opening never
// fails and enumerating a key that does not exist finds nothing.
class CProfileKey {
public:
    CProfileKey() = default; // a closed key
    static CProfileKey CurrentUser();

    bool IsOpen() const { return open_; }
    const std::vector<std::string>& Path() const { return path_; }
    // `relative` may name several levels, separated by backslashes.
    CProfileKey OpenSubKey(const std::string& relative) const;
    // Names of the keys directly below, in a stable (sorted) order.
    std::vector<std::string> SubKeyNames() const;
    // The index-th name of SubKeyNames(); FALSE past the end, like RegEnumKeyEx.
    BOOL EnumKey(DWORD index, std::string* name) const;
    void Close();

private:
    bool open_ = false;
    std::vector<std::string> path_;
};

class CScanApp {
public:
    explicit CScanApp(const char* appName = "Veltrim");
    virtual ~CScanApp();
    CScanApp(const CScanApp&) = delete;
    CScanApp& operator=(const CScanApp&) = delete;

    // The one application object: the program's own, or, in a program without one (the
    // engine used headless, tests), a default object with the standard names and paths.
    static CScanApp* GetScanApp();

    // The configuration INI file: the path set by the program, else "Veltrim.ini" in the
    // user's configuration folder. The first call runs LoadProfileFile.
    std::string ConfigurationFile();
    void SetConfigurationFile(const std::string& path);

    const std::string& ProductName() const { return product_name_; }
    const std::string& CompanyName() const { return company_name_; }
    const std::string& ProductKeyName() const { return product_key_name_; }
    // The three version digits (major, minor, revision): 9, 1, 5 make version "9.15".
    UINT VersionDigit(int index) const;
    // This computer's name, as the configuration tells workstations apart.
    std::string WorkstationName() const;

    // The application's copies of three "Settings" values that the windows act on.
    BOOL m_simpleMode = FALSE;
    BOOL m_minimizeStatusWindows = FALSE;
    BOOL m_muteWhenNotActive = TRUE;

    // Application profile. A missing or non-numeric value answers the default. Writing a
    // null value deletes the key; a null key deletes the whole section.
    int GetProfileIntA(const char* section, const char* key, int defaultValue);
    std::string GetProfileStringA(const char* section, const char* key, const char* defaultValue = "");
    BOOL WriteProfileInt(const char* section, const char* key, int value);
    BOOL WriteProfileStringA(const char* section, const char* key, const char* value);

    // Suite profile, the same rules.
    int GetSuiteProfileInt(const char* section, const char* key, int defaultValue);
    std::string GetSuiteProfileString(const char* section, const char* key, const char* defaultValue = "");
    BOOL WriteSuiteProfileInt(const char* section, const char* key, int value);
    BOOL WriteSuiteProfileString(const char* section, const char* key, const char* value);

    // "Software\<company>\<product>" of the current user; the caller closes it.
    CProfileKey GetAppRegistryKey();
    // Deletes `subkey` of `parent` with everything below it; FALSE when there was nothing.
    BOOL DeleteRegTree(const CProfileKey& parent, const char* subkey);

protected:
    // Called once, before the configuration file is first used: a program may make sure
    // the file exists here. The default does nothing.
    virtual void LoadProfileFile() {}

private:
    struct DefaultTag {};
    explicit CScanApp(DefaultTag);

    std::string product_name_;
    std::string company_name_ = "Brakken";
    std::string product_key_name_;
    std::string configuration_file_;
    bool profile_file_loaded_ = false;
    bool registered_ = false;
};

// The suite profile's product key below the company.
inline constexpr const char* kSuiteProductKey = "Suite";
