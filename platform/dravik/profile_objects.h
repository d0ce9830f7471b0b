// The objects of a DMA scanner profile: the profile root (`Root`), its settings nodes
// (`DRMBlob`), location alerts (`LocAlert`) and systems (`System`), a system's sites and
// pools (`Site`, `Pool`), a site's frequencies (`Freq`) and a pool's talk groups (`Talk`).
// Every profile object knows where the scanner keeps its copy (`DRMBase`).
#pragma once

#include "dravik/group_objects.h"
#include "dravik/id_record.h"
#include "dravik/object.h"

#include <cstdint>
#include <string>

// Scanner names hold at most this many characters.
inline constexpr size_t kAlphaTagLength = 16;

class DRMBase : public Object {
public:
    using Object::Object;
    void Exchange(FieldStream& s) override;

    const std::string& GetAlphaTag() const { return m_name; }
    // Names the object. Non-zero, and nothing changes, when a sibling of the same kind already
    // holds the name (ignoring case), unless `force` is non-zero.
    int SetAlphaTag(const std::string& text, int force);
    // Makes `text` a name the scanner takes: blanks trimmed, commas (the scanner's field
    // separator) turned into blanks, at most kAlphaTagLength characters. Non-zero when
    // nothing is left.
    static int NormalizeAlphaTag(std::string& text);
    // Normalises the object's own name.
    void CleanupAlphaTag();

    uint32_t m_scannerIndex = 0; // 0: not in the scanner
    uint32_t m_forwardIndex = 0;
    uint32_t m_reverseIndex = 0;
    // When the operator last changed the object's lock-out (seconds since 1970; 0 never). Held
    // for the session only: it guards a fresh change against the scanner's older reports.
    uint32_t m_changeTime = 0;
};

class DRMBlob : public Blob {
public:
    explicit DRMBlob(uint32_t subKind = 0, uint32_t size = 0, uint8_t fill = 0xFF)
        : Blob(subKind, size, fill, OBJECT_TYPE_DRM_BLOB) {}
};

class Root : public DRMBase {
public:
    Root() : DRMBase(OBJECT_TYPE_ROOT) {}
    void Exchange(FieldStream& s) override;
    // The settings node of `subKind`: made with `size` bytes of `fill` when missing, grown
    // with `fill` when shorter.
    DRMBlob* FetchBlob(uint32_t subKind, uint8_t fill, uint32_t size);
    // The settings node of `subKind` grown to `size` (new bytes 0xFF), or null when the profile
    // has none: for readers that must not add one.
    DRMBlob* FindBlob(uint32_t subKind, uint32_t size);

    std::string m_model;
    std::string m_uploadNote;
    uint32_t m_memoryStatus[5] = {};
    uint32_t m_remainingBlocks = 0;
    uint8_t m_radioType = 0;
};

// Walks over one kind of child, in stored order: GetFirst then GetNext until null.
class ChildWalk {
public:
    Object* First(Object* owner, uint32_t type);
    Object* Next();

private:
    Object* owner_ = nullptr;
    uint32_t type_ = 0;
    size_t at_ = 0;
};

class Site;
class Pool;
class Freq;
class Talk;

class System : public DRMBase {
public:
    System() : DRMBase(OBJECT_TYPE_SYSTEM) {}
    void Exchange(FieldStream& s) override;
    uint16_t StreamVersion() const override { return 2; }
    Site* GetFirstSite();
    Site* GetNextSite();
    Pool* GetFirstPool();
    Pool* GetNextPool();

    uint8_t m_systemKind = 0; // 0 conventional, 1 Type I, 2 Type II, 3 LTR, 6, 8, 9 EDACS, 12 P25
    uint8_t m_siteType = 0;
    uint32_t m_linkIndex = 0;
    uint32_t m_sequenceNumber = 0;
    uint8_t m_quickKey = 255;
    uint8_t m_startKey = 255;
    uint16_t m_holdTime = 0;
    uint8_t m_lockedOut = 0;
    uint8_t m_delay = 0;
    uint8_t m_sinFlag7 = 0;
    uint8_t m_optionFlag = 0;
    uint8_t m_p25Mode = 0;
    uint8_t m_p25Threshold = 0;
    int16_t m_range = 0;
    uint8_t m_locationEnabled = 0;
    uint8_t m_modulation = 0;
    uint8_t m_attenuation = 0;
    uint8_t m_trunkOptions[5] = {};
    uint8_t m_trnAlertTone = 0;
    uint8_t m_trnAlertLevel = 0;
    uint8_t m_fleetMapPreset = 0;
    uint8_t m_fleetMap[8] = {};
    char m_quickKeyGroups[11] = {};
    uint32_t m_bandPlanBase[3] = {};
    uint32_t m_bandPlanSpacing[3] = {};
    int32_t m_bandPlanOffset[3] = {};
    uint16_t m_numberTag = 0;
    uint16_t m_sinValue22 = 0;
    uint8_t m_alertColor = 0;
    uint8_t m_alertPattern = 0;
    uint16_t m_hexCode = 0;
    uint32_t m_systemFlags = 0;
    // Stream version 2 on.
    uint32_t m_headIndex = 0;
    uint32_t m_tailIndex = 0;
    uint32_t m_poolHeadIndex = 0;
    uint32_t m_poolTailIndex = 0;
    uint32_t m_trnIndex3 = 0;
    uint32_t m_trnIndex4 = 0;
    int32_t m_latitude = 0;
    int32_t m_longitude = 0;
    uint8_t m_sinValue20 = 0;
    uint8_t m_sinValue21 = 0;

private:
    ChildWalk sites_, pools_;
};

class Site : public DRMBase {
public:
    Site() : DRMBase(OBJECT_TYPE_SITE) {}
    void Exchange(FieldStream& s) override;
    Freq* GetFirstFreq();
    Freq* GetNextFreq();

    uint8_t m_siteType = 0; // 0 for a channel group of a conventional system
    uint32_t m_linkIndex = 0;
    uint32_t m_headIndex = 0;
    uint32_t m_tailIndex = 0;
    uint32_t m_sequenceNumber = 0;
    uint16_t m_holdTime = 0;
    uint8_t m_lockedOut = 0;
    uint8_t m_modulation = 0;
    uint8_t m_attenuation = 0;
    uint8_t m_controlChannelOnly = 0;
    uint8_t m_p25Mode = 0;
    uint8_t m_p25Threshold = 0;
    uint8_t m_quickKey = 255;
    uint8_t m_startKey = 255;
    int32_t m_latitude = 0;
    int32_t m_longitude = 0;
    int16_t m_range = 0;
    uint8_t m_locationEnabled = 0;
    uint32_t m_siteFlags = 0;
    uint8_t m_bandPlanMode = 0;
    uint16_t m_sifValue19 = 0;
    uint32_t m_mbpBase[3] = {};
    uint32_t m_mbpSpacing[3] = {};
    int32_t m_mbpOffset[3] = {};
    uint32_t m_abpBase[16] = {};
    uint32_t m_abpSpacing[16] = {};
    uint32_t m_customLower[6] = {};
    uint32_t m_customUpper[6] = {};
    uint32_t m_customStep[6] = {};
    uint32_t m_customOffset[6] = {};

private:
    ChildWalk freqs_;
};

class Pool : public DRMBase {
public:
    Pool() : DRMBase(OBJECT_TYPE_POOL) {}
    void Exchange(FieldStream& s) override;
    Talk* GetFirstTalk();
    Talk* GetNextTalk();

    uint8_t m_quickKey = 255;
    uint8_t m_lockedOut = 0;
    uint32_t m_linkIndex = 0;
    uint32_t m_headIndex = 0;
    uint32_t m_tailIndex = 0;
    uint32_t m_sequenceNumber = 0;

private:
    ChildWalk talks_;
};

class LocAlert : public DRMBase {
public:
    LocAlert() : DRMBase(OBJECT_TYPE_LOC_ALERT) {}
    void Exchange(FieldStream& s) override;

    uint32_t m_sequenceNumber = 0;
    uint8_t m_alertType = 0; // 0 "POI", 1 "DROAD", 2 "DXING"
    uint8_t m_alertFlag = 0;
    uint8_t m_linValue4 = 0;
    uint8_t m_linValue5 = 0;
    int32_t m_latitude = 0;
    int32_t m_longitude = 0;
    uint16_t m_linValue11 = 0;
    uint16_t m_linValue12 = 0;
    uint16_t m_linValue13 = 0;
    uint8_t m_alertColor = 0;
    uint8_t m_linSetValue13 = 0;
};

class Freq : public DRMBase {
public:
    Freq() : DRMBase(OBJECT_TYPE_FREQ) {}
    void Exchange(FieldStream& s) override;
    uint16_t StreamVersion() const override { return 2; }
    bool IsEmpty() const override { return m_frequency == 0; }

    uint32_t m_frequency = 0;
    uint8_t m_modulation = 0;
    uint32_t m_toneCode = 0;
    uint16_t m_toneFlags = 0;
    uint8_t m_toneKind = 0;
    uint8_t m_toneLockout = 0;
    uint8_t m_lockedOut = 0;
    uint8_t m_priority = 0;
    uint8_t m_attenuation = 0;
    uint8_t m_optionFlag = 0;
    uint8_t m_audioMode = 0;
    uint32_t m_lcn = 0;
    uint32_t m_tfqValue6 = 0;
    uint32_t m_linkIndex = 0;
    uint16_t m_hexCode = 0;
    uint16_t m_numberTag = 0;
    int16_t m_offsetValue = 0;
    // Stream version 2 on.
    uint8_t m_alertTone = 0;
    uint8_t m_alertLevel = 0;
    uint8_t m_alertColor = 0;
    uint8_t m_alertPattern = 0;
};

class Talk : public DRMBase {
public:
    Talk() : DRMBase(OBJECT_TYPE_TALK) {}
    void Exchange(FieldStream& s) override;
    bool IsEmpty() const override { return m_id.value == 0 && m_id.flags == 0; }

    IdRecord m_id{};
    uint8_t m_lockedOut = 0;
    uint8_t m_priority = 0;
    uint8_t m_alertTone = 0;
    uint8_t m_alertLevel = 0;
    uint8_t m_optionFlag = 0;
    uint8_t m_audioMode = 0;
    uint16_t m_numberTag = 0;
    uint8_t m_alertColor = 0;
    uint8_t m_alertPattern = 0;
    int16_t m_offsetValue = 0;
    uint32_t m_linkIndex = 0;
};

// The states a profile object shares with the scanner, where its kind keeps them (null for the
// other kinds): the lock-out byte (systems, sites, pools, frequencies, talk groups), switch A,
// the attenuator (systems, sites, frequencies), and switch B, the option flag (frequencies,
// talk groups). 0 is off; the scanner's views and the display windows read the same bytes.
uint8_t* LockoutOf(Object* object);
uint8_t* AttenuatorOf(Object* object);
uint8_t* RecordOf(Object* object);
