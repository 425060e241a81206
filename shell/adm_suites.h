#pragma once
// The dialog manager's "ADM" suites: modal dialogs and their controls, popup
// lists, string lists, the tool icon and the modifier keys. Dialogs,
// controls, lists, entries and icons are opaque references owned by the
// dialog manager: the plug-in never frees them, and a dialog's references
// last until the dialog is gone. A control is found by its dialog and its ID.
// Only GetIndexString returns a result code; the others return their value,
// or nothing.
#include "shell/host_types.h"

// A dialog's init procedure, called once when the dialog opens.
using DialogInitProc = HostError (*)(DialogRef dialog);
// A control's notify procedure, called whenever the control notifies.
using NotifyProc = void (*)(ItemRef item, NotifierRef notifier);
// A control's own init procedure (the tool never gives one).
using ItemInitProc = HostError (*)(ItemRef item);

// The one notification type that the tool sends.
inline constexpr const char* kUserChangedNotifier = "ADM User Changed Notifier";

// Item type names.
inline constexpr const char* kSpinEditType = "ADM Spin Edit Type";
inline constexpr const char* kTextStaticType = "ADM Text Static Type";
inline constexpr const char* kTextCheckBoxType = "ADM Text Check Box Type";
inline constexpr const char* kPopupListType = "ADM Popup List Type";
inline constexpr const char* kTextPushButtonType = "ADM Text Push Button Type";
inline constexpr const char* kPicturePushButtonType = "ADM Picture Push Button Type";
inline constexpr const char* kFrameType = "ADM Frame Type";

// Font codes.
constexpr std::int32_t kDialogFont = 0;
constexpr std::int32_t kBoldDialogFont = 5;

// "ADM Dialog Suite" version 3.
struct DialogSuite {
    // Run the dialog of this name and resource ID modally (style 0), with its init procedure and user data.
    // Returns the ID of the control that ended it: 1 for OK; any other value (a dialog not run too) is not OK.
    std::int32_t (*Modal)(PluginRef plugin, const char* name, std::int32_t resourceId, std::int32_t style,
                          DialogInitProc init, void* userData);
    // Returns the user data given to Modal, the caller's own pointer as it was given.
    void* (*GetUserData)(DialogRef dialog);
    // Place the dialog at *bounds, in screen coordinates.
    void (*SetBoundsRect)(DialogRef dialog, const ScreenRect* bounds);
    // The dialog's bounds now, in screen coordinates, into *bounds.
    void (*GetBoundsRect)(DialogRef dialog, ScreenRect* bounds);
    // Give the dialog this width and height; its top left corner stays where it is.
    void (*Size)(DialogRef dialog, std::int32_t width, std::int32_t height);
    // Returns the dialog's control with this ID, or nullptr when it has none.
    ItemRef (*GetItem)(DialogRef dialog, std::int32_t id);
    // Create a control of itemType with this ID at bounds (dialog coordinates), with its own init
    // procedure and user data (the tool gives neither); returns it, a control of the dialog.
    ItemRef (*CreateItem)(DialogRef dialog, std::int32_t id, const char* itemType, const ScreenRect* bounds,
                          ItemInitProc init, void* userData);
};

// "ADM Item Suite" version 4.
struct ItemSuite {
    // Make proc the control's notify procedure: it then gets every notification of the control
    // in place of the default handling (which it may still ask for with DefaultNotify).
    void (*SetNotifyProc)(ItemRef item, NotifyProc proc);
    // The default handling of a notification: control 1 of a modal dialog ends it with 1, control 2
    // with 2. The controls stay readable until the notify procedure returns.
    void (*DefaultNotify)(ItemRef item, NotifierRef notifier);
    // Send the control a notification of this type; its notify procedure runs before this returns.
    void (*SendNotify)(ItemRef item, const char* notifierType);
    // Returns the dialog that holds the control.
    DialogRef (*GetDialog)(ItemRef item);
    // Returns a popup's list of entries, which belongs to the control.
    ListRef (*GetList)(ItemRef item);
    // Show the control (non-zero) or hide it (0).
    void (*Show)(ItemRef item, std::int32_t show);
    // Enable the control (non-zero) or disable it (0).
    void (*Enable)(ItemRef item, std::int32_t enable);
    // Give the control the keyboard focus (non-zero) or take it away (0).
    void (*Activate)(ItemRef item, std::int32_t activate);
    // Set the font of the control's text: kDialogFont or kBoldDialogFont.
    void (*SetFont)(ItemRef item, std::int32_t font);
    // Set the text the control shows: a caption, a button's or check box's label, a text's contents.
    void (*SetText)(ItemRef item, const char* text);
    // Select all of the control's text, so that what the user types replaces it.
    void (*SelectAll)(ItemRef item);
    // Set the units shown beside a number: 0, none.
    void (*SetUnits)(ItemRef item, std::int32_t units);
    // Set how many decimal places a number control shows.
    void (*SetPrecision)(ItemRef item, std::int32_t decimalPlaces);
    // Tick a check box (non-zero) or clear it (0).
    void (*SetBooleanValue)(ItemRef item, std::int32_t value);
    // Returns non-zero when the check box is ticked, 0 when it is clear.
    std::int32_t (*GetBooleanValue)(ItemRef item);
    // Set a number control's value to a whole number.
    void (*SetIntValue)(ItemRef item, std::int32_t value);
    // Returns a number control's value as a whole number.
    std::int32_t (*GetIntValue)(ItemRef item);
    // Set a number control's value to a real.
    void (*SetFloatValue)(ItemRef item, float value);
    // Returns a number control's value as a real.
    float (*GetFloatValue)(ItemRef item);
    // Set the low end of a number control's range, as a whole number.
    void (*SetMinIntValue)(ItemRef item, std::int32_t value);
    // Set the high end of a number control's range, as a whole number.
    void (*SetMaxIntValue)(ItemRef item, std::int32_t value);
    // Set the low end of a number control's range, as a real.
    void (*SetMinFloatValue)(ItemRef item, float value);
    // Set the high end of a number control's range, as a real.
    void (*SetMaxFloatValue)(ItemRef item, float value);
};

// "ADM List Suite" version 1.
struct ListSuite {
    // Insert a new entry at 0-based position index; returns it, an entry of the list.
    EntryRef (*InsertEntry)(ListRef list, std::int32_t index);
    // Returns the entry at 0-based position index, or nullptr when the list has none there.
    EntryRef (*IndexEntry)(ListRef list, std::int32_t index);
    // Returns the selected entry, or nullptr when none is selected.
    EntryRef (*GetActiveEntry)(ListRef list);
};

// "ADM Entry Suite" version 2.
struct EntrySuite {
    // Give the entry an ID of the caller's choosing.
    void (*SetID)(EntryRef entry, std::int32_t id);
    // Returns the ID that SetID gave the entry.
    std::int32_t (*GetID)(EntryRef entry);
    // Select the entry (non-zero) or deselect it (0); the selected entry is the list's active entry.
    void (*Select)(EntryRef entry, std::int32_t select);
    // Set the text that the entry shows in its list.
    void (*SetText)(EntryRef entry, const char* text);
};

// "ADM Basic Suite" version 2.
struct AdmBasicSuite {
    // Copy string index of list listId (resource listId + index) into buffer: at most bufferSize - 1 characters
    // and a zero. An error when the module has no such string; the buffer then holds nothing to rely on.
    HostError (*GetIndexString)(PluginRef plugin, std::int32_t listId, std::int32_t index, char* buffer,
                                std::int32_t bufferSize);
    // Show the user a message alert with this text.
    void (*MessageAlert)(const char* text);
};

// Icon type that the dialog manager reports for an icon it cannot use.
constexpr std::int32_t kUnknownIconType = 6;

// "ADM Icon Suite" version 1.
struct IconSuite {
    // Returns the icon of resource iconId + index of the plug-in's module; GetType tells if it can be used.
    IconRef (*GetFromResource)(PluginRef plugin, std::int32_t iconId, std::int32_t index);
    // Returns the icon's type: kUnknownIconType for an icon that the dialog manager cannot use.
    std::int32_t (*GetType)(IconRef icon);
};

// Modifier-key bits of the tracker's modifier word that the tool reads.
constexpr std::int32_t kShrinkModifier = 0x20;
constexpr std::int32_t kTargetOnlyModifier = 0x80;
constexpr std::int32_t kPauseModifier = 0x200;

// "ADM Tracker Suite" version 1.
struct TrackerSuite {
    // Returns the modifier keys held now as a bit mask (the bits above); the tool passes no tracker.
    std::int32_t (*GetModifiers)(TrackerRef tracker);
};

// "ADM Notifier Suite" version 1: acquired with the others; the tool calls
// none of its operations.
struct NotifierSuite {
    void* reserved;
};
