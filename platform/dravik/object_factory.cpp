// One place that knows every kind: files, clones and the application's dynamic creation all
// make objects here.
#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object.h"
#include "dravik/profile_objects.h"

// Turns a type code into a new object of the matching class, which has no owner yet and belongs to
// the caller. Codes can come from stored bytes, so an unknown one answers null and callers check
// for it. A new kind needs a case here, and a row in kKinds to have a description.
Object* NewObjectOfType(uint32_t type) {
    switch (type) {
    case OBJECT_TYPE_GROUP:
        return new Group;
    case OBJECT_TYPE_BANK:
        return new Bank;
    case OBJECT_TYPE_CHAN:
    case OBJECT_TYPE_CHAN_ALT:
        // Both channel codes share one class, so the code is passed on to tell the two kinds
        // apart.
        return new Chan(type);
    case OBJECT_TYPE_DTMF:
        return new Dtmf;
    case OBJECT_TYPE_RANGE:
        return new Range;
    case OBJECT_TYPE_LOG:
        return new Log;
    case OBJECT_TYPE_BLOB:
        return new Blob;
    case OBJECT_TYPE_TRAY:
        return new Tray;
    case OBJECT_TYPE_ROSTER:
        return new Roster;
    case OBJECT_TYPE_SLOT:
        return new Slot;
    case OBJECT_TYPE_GPS:
        return new Gps;
    case OBJECT_TYPE_USER:
        return new User;
    case OBJECT_TYPE_NOTE:
        return new Note;
    case OBJECT_TYPE_ROOT:
        return new Root;
    case OBJECT_TYPE_DRM_BLOB:
        return new DRMBlob;
    case OBJECT_TYPE_SYSTEM:
        return new System;
    case OBJECT_TYPE_SITE:
        return new Site;
    case OBJECT_TYPE_POOL:
        return new Pool;
    case OBJECT_TYPE_LOC_ALERT:
        return new LocAlert;
    case OBJECT_TYPE_FREQ:
        return new Freq;
    case OBJECT_TYPE_TALK:
        return new Talk;
    default:
        return nullptr;
    }
}
