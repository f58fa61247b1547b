/*
 * Resolves an icon name by binary search in a constant sorted table and encodes the codepoint
 * found as UTF-8 for drawing. Text lookup runs the codepoint lookup and then the encoder, so a
 * missing name still yields drawable text. The table is only read after it is built, so lookups
 * that hit take no lock; the one state that changes is the set of names already reported, which a
 * mutex guards. The table is filled during static initialization, so initializers of globals in
 * other source files must not count on it.
 */
#include "platform/ui/Symbols.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "platform/kit/ofLog.h"

namespace ui {

namespace {

// Kept sorted by name.
const std::vector<std::pair<std::string, unsigned>> Table = {
    {"arrow.clockwise", 0xE15A},  // redo
    {"arrow.counterclockwise", 0xE166},  // undo
    {"arrow.down", 0xE5DB},  // arrow_downward
    {"arrow.down.circle", 0xF181},  // arrow_circle_down
    {"arrow.down.circle.fill", 0xF000},  // download_for_offline
    {"arrow.down.right.and.arrow.up.left", 0xF1CF},  // close_fullscreen
    {"arrow.left", 0xE5C4},  // arrow_back
    {"arrow.right", 0xE5C8},  // arrow_forward
    {"arrow.triangle.2.circlepath", 0xE627},  // sync
    {"arrow.up", 0xE5D8},  // arrow_upward
    {"arrow.up.arrow.down", 0xE8D5},  // swap_vert
    {"arrow.up.circle", 0xF182},  // arrow_circle_up
    {"arrow.up.circle.fill", 0xF09B},  // upload
    {"arrow.uturn.backward", 0xE166},  // undo
    {"arrow.uturn.forward", 0xE15A},  // redo
    {"bolt.fill", 0xEA0B},  // bolt
    {"books.vertical", 0xE02F},  // library_books
    {"cable.connector.horizontal", 0xEFE6},  // cable
    {"camera", 0xE412},  // photo_camera
    {"camera.fill", 0xE412},  // photo_camera
    {"checkmark", 0xE5CA},  // check
    {"checkmark.circle.fill", 0xE86C},  // check_circle
    {"chevron.down", 0xE313},  // keyboard_arrow_down
    {"chevron.left", 0xE314},  // keyboard_arrow_left
    {"chevron.left.forwardslash.chevron.right", 0xE86F},  // code
    {"chevron.right", 0xE315},  // keyboard_arrow_right
    {"chevron.up", 0xE316},  // keyboard_arrow_up
    {"chevron.up.chevron.down", 0xE5D7},  // unfold_more
    {"circle.fill", 0xE061},  // fiber_manual_record
    {"doc", 0xE873},  // description
    {"exclamationmark.triangle", 0xF083},  // warning_amber
    {"exclamationmark.triangle.fill", 0xE002},  // warning
    {"eye", 0xE8F4},  // visibility
    {"eye.slash", 0xE8F5},  // visibility_off
    {"face.smiling", 0xE813},  // sentiment_satisfied
    {"film", 0xE02C},  // movie
    {"folder", 0xE2C7},  // folder
    {"gearshape", 0xE8B8},  // settings
    {"globe", 0xE80B},  // public
    {"heart", 0xE87E},  // favorite_border
    {"heart.fill", 0xE87D},  // favorite
    {"icloud.and.arrow.down", 0xE2C0},  // cloud_download
    {"info.circle", 0xE88E},  // info
    {"keyboard", 0xE312},  // keyboard
    {"line.3.horizontal", 0xE5D2},  // menu
    {"link", 0xE157},  // link
    {"lock.fill", 0xE897},  // lock
    {"lock.open", 0xE898},  // lock_open
    {"magnifyingglass", 0xE8B6},  // search
    {"mic.fill", 0xE029},  // mic
    {"minus", 0xE15B},  // remove
    {"music.note", 0xE405},  // music_note
    {"music.note.list", 0xE03D},  // queue_music
    {"paintpalette", 0xE40A},  // palette
    {"pause.fill", 0xE034},  // pause
    {"photo", 0xE410},  // photo
    {"photo.on.rectangle", 0xE3B6},  // collections
    {"pianokeys", 0xE521},  // piano
    {"pianokeys.inverse", 0xE521},  // piano
    {"pip.enter", 0xE8AA},  // picture_in_picture
    {"play.fill", 0xE037},  // play_arrow
    {"plus", 0xE145},  // add
    {"plus.circle", 0xE148},  // add_circle_outline
    {"plus.square.dashed", 0xE146},  // add_box
    {"questionmark.circle", 0xE8FD},  // help_outline
    {"questionmark.circle.fill", 0xE887},  // help
    {"record.circle", 0xE837},  // radio_button_checked
    {"rectangle.center.inset.filled", 0xE3B4},  // center_focus_strong
    {"rectangle.on.rectangle", 0xE3E0},  // filter_none
    {"rectangle.stack", 0xE53B},  // layers
    {"scissors", 0xE14E},  // content_cut
    {"sidebar.leading", 0xF114},  // view_sidebar
    {"slider.horizontal.2.rectangle.and.arrow.triangle.2.circlepath", 0xE429},  // tune
    {"slider.horizontal.3", 0xE429},  // tune
    {"sparkles", 0xE65F},  // auto_awesome
    {"speaker.fill", 0xE04E},  // volume_mute
    {"speaker.slash.fill", 0xE04F},  // volume_off
    {"speaker.wave.1.fill", 0xE04D},  // volume_down
    {"speaker.wave.3.fill", 0xE050},  // volume_up
    {"square.and.arrow.down", 0xF090},  // download
    {"square.and.arrow.up", 0xE6B8},  // ios_share
    {"square.grid.2x2", 0xE9B0},  // grid_view
    {"star", 0xE83A},  // star_border
    {"star.fill", 0xE838},  // star
    {"star.slash", 0xF06F},  // star_outline
    {"stop.fill", 0xE047},  // stop
    {"textformat", 0xE262},  // text_fields
    {"trash", 0xE872},  // delete
    {"trash.slash", 0xE92B},  // delete_forever
    {"tv", 0xE333},  // tv
    {"video", 0xE04B},  // videocam
    {"video.fill", 0xE04B},  // videocam
    {"wand.and.stars", 0xE663},  // auto_fix_high
    {"waveform", 0xE1B8},  // graphic_eq
    {"waveform.circle", 0xE1B8},  // graphic_eq
    {"waveform.circle.fill", 0xE1B8},  // graphic_eq
    {"waveform.path", 0xE1B8},  // graphic_eq
    {"web.camera", 0xE04B},  // videocam
    {"xmark", 0xE5CD},  // close
    {"xmark.circle.fill", 0xE5C9},  // cancel
};

// Shares its codepoint with the "questionmark.circle" entry, so a result equal to this does not
// prove that a name is unknown; isKnownSymbol tells the two apart.
constexpr unsigned Placeholder = 0xE8FD;  // help_outline

}  // namespace

// Entries come in name order. Codepoints repeat, as with "camera" and "camera.fill" (both 0xE412),
// so the table can't be inverted one to one.
const std::vector<std::pair<std::string, unsigned>>& symbolTable() { return Table; }

unsigned placeholderSymbol() { return Placeholder; }

// Leaves no trace of a miss, unlike symbolCodepoint, so it suits probing for names that may be
// absent.
bool isKnownSymbol(std::string_view name) {
    // The search relies on the table's byte-wise, case-sensitive order: an entry added out of
    // place can make itself or others unfindable. Comparing against the string_view avoids
    // building a string.
    auto it = std::lower_bound(Table.begin(), Table.end(), name,
                               [](const auto& entry, std::string_view key) { return entry.first < key; });
    // The search gives the first entry not less than the name, so equality must be checked:
    // "arrow" lands on "arrow.clockwise". A name past the last entry, such as "zoom", gives end(),
    // which must be ruled out before it is read.
    return it != Table.end() && it->first == name;
}

unsigned symbolCodepoint(std::string_view name) {
    auto it = std::lower_bound(Table.begin(), Table.end(), name,
                               [](const auto& entry, std::string_view key) { return entry.first < key; });
    if (it != Table.end() && it->first == name) return it->second;
    static std::mutex mutex;
    // Grows by one entry for each distinct unknown name and is never emptied, so names generated
    // without limit would pile up here.
    static std::set<std::string, std::less<>> reported;
    std::lock_guard<std::mutex> lock(mutex);
    // The insertion result picks out the first sighting, which keeps an icon redrawn every frame
    // from flooding the log. The lock is held while logging, so nothing that the logging calls may
    // look up an unknown symbol on this thread.
    if (reported.emplace(name).second) ofLogWarning("Symbols") << "no glyph for the symbol \"" << std::string(name) << "\"";
    return Placeholder;
}

// Expects a valid Unicode codepoint: surrogates and values above 0x10FFFF are not checked for.
// Zero gives a string holding one NUL byte, not an empty one.
std::string utf8FromCodepoint(unsigned c) {
    std::string out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        // Two bytes carry 5 + 6 bits: 0xE9 becomes C3 A9.
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // The table's codepoints all take this three-byte form, 4 + 6 + 6 bits: 0xE5CA
        // ("checkmark") becomes EE 97 8A.
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        // Four bytes carry 3 + 6 + 6 + 6 bits: 0x1F600 becomes F0 9F 98 80.
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    return out;
}

std::string symbolText(std::string_view name) { return utf8FromCodepoint(symbolCodepoint(name)); }

}  // namespace ui
