/*
 * Turns the polled control data into a plain Model, then draws the bar from it, left to right:
 * start/stop button, source picker, status badge and, for a file source, the transport. The model
 * decides texts, symbols and selections; draw keeps a running x that each block moves past its own
 * width, so the order of the blocks is their order on screen. User actions go out as audio edits
 * or through toggle, and option numbers are translated by the same Model that filled the pickers.
 * The badge's pulse lives on between frames in pulse_.
 */
#include "app/audiopanel/AudioPanelTopBar.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "app/audiopanel/AudioPanelLayout.h"
#include "app/audiopanel/Placement.h"
#include "app/client/EditorAudio.h"
#include "app/design/DSControls.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Symbols.h"

namespace {

constexpr float InsetX = 12;
constexpr float Spacing = 12;
constexpr float SourcePickerWidth = 180;
constexpr float TrackPickerWidth = 160;
constexpr float VolumeWidth = 80;
constexpr float PositionWidth = 120;
constexpr float BodySize = 13;

ImU32 u32(const Color& c) { return ds::u32(c); }

}  // namespace

// Drops fractions and has no hours: 125.9 gives "2:05" and 3725 gives "62:05". Negative times show
// as 0:00, as do NaN and infinity. The clamp works in double because INT_MAX as a float rounds up
// to a value that no longer fits an int.
std::string formatPlaybackTime(float seconds) {
    if (!std::isfinite(seconds)) return "0:00";
    const int whole = int(std::clamp(double(seconds), 0.0, double(INT_MAX)));
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d", whole / 60, whole % 60);
    return text;
}

AudioPanelTopBar::Model AudioPanelTopBar::model(const AudioControlData& data) {
    Model m;
    m.active = data.snapshot->audioActive;
    m.startStopTitle = m.active ? "Stop" : "Start";
    m.startStopSymbol = m.active ? "stop.fill" : "play.fill";
    m.tint = m.active ? SystemColor::red : SystemColor::green;
    const auto& selected = *data.selectedSourceId;
    // The size before the push is the index this source is about to get. The test for a negative
    // selectedSource lets the first match win should an id occur twice.
    for (const AudioSourceInfo& source : data.audioSources->items) {
        if (selected && source.id == *selected && m.selectedSource < 0) m.selectedSource = int(m.sourceIds.size());
        m.sourceIds.push_back(source.id);
        m.sourceNames.push_back(source.name);
    }
    // Stays unset when the selected source is not in the list, and the badge then shows no "via"
    // part.
    if (m.active && m.selectedSource >= 0) m.listeningVia = m.sourceNames[size_t(m.selectedSource)];
    m.badge = m.active ? "Listening" : "Inactive";
    const FileAudioState& file = *data.fileState;
    m.transport = file.isFileSource;
    m.trackPicker = m.transport && !data.tracks->empty();
    // trackNames and trackIndices run in parallel, since a track's index need not be its place in
    // the list. With indices 4 and 7 and track 7 selected, option 1 is marked, and choosing option
    // 0 sends 4.
    for (const AudioTrackInfo& track : *data.tracks) {
        if (track.index == file.selectedTrackIndex && m.selectedTrack < 0) m.selectedTrack = int(m.trackIndices.size());
        m.trackNames.push_back(track.name);
        m.trackIndices.push_back(track.index);
    }
    // The symbol shows what a press will do, not the present state.
    m.playPauseSymbol = file.isPaused ? "play.fill" : "pause.fill";
    m.volume = file.volume;
    m.position = file.playbackPosition;
    // The position is a fraction of the duration: 0.25 of 200 seconds is 50, shown as "0:50".
    m.elapsed = formatPlaybackTime(file.playbackPosition * file.totalDuration);
    m.total = formatPlaybackTime(file.totalDuration);
    return m;
}

// The callback is captured by copy, so it stays valid even if the lambda runs after this call has
// returned. It may be empty, and the lambda ignores the result it is given.
void AudioPanelTopBar::toggle(EditorAudio& audio, const std::function<void()>& onToggleAudio) {
    audio.toggleListening([onToggleAudio](bool) {
        if (onToggleAudio) onToggleAudio();
    });
}

// Options outside the list send nothing. The draw depends on this, as it passes on the picker's
// result in each frame, also when nothing was chosen.
void AudioPanelTopBar::chooseSource(const Model& model, int option, EditorAudio& audio) {
    if (option >= 0 && option < int(model.sourceIds.size())) audio.edit(&VeloranEngine::selectAudioSource, model.sourceIds[size_t(option)]);
}

void AudioPanelTopBar::chooseTrack(const Model& model, int option, EditorAudio& audio) {
    if (option >= 0 && option < int(model.trackIndices.size())) audio.edit(&VeloranEngine::selectSampleTrack, model.trackIndices[size_t(option)]);
}

void AudioPanelTopBar::draw(const ThemeManager& theme, ui::Rect rect, const AudioControlData& data, EditorAudio& audio,
                            const std::function<void()>& onToggleAudio) {
    // Taken once, so the whole frame shows one state even when a press in it sends an edit.
    const Model m = model(data);
    const ColorTokens& colors = theme.colors();
    const ColorScheme scheme = theme.colorScheme();
    const AudioPanelMetrics metrics = AudioPanelMetrics::of(theme);
    ImDrawList* list = ImGui::GetWindowDrawList();
    const float cy = rect.y + rect.h * 0.5f;
    float x = rect.x + InsetX;

    // Start / stop: symbol and title in the tint, on the tint at 0.2, padded 8 and 4.
    {
        const Color tint = systemColor(m.tint, scheme);
        ImFont* body = ds::font(Font::system(BodySize, FontWeight::regular));
        ImFont* symbols = ds::symbols(BodySize);
        const std::string glyph = ui::symbolText(m.startStopSymbol);
        const ImVec2 gs = ds::textSize(symbols, glyph), ts = ds::textSize(body, m.startStopTitle);
        // The 16 is 8 of padding left and right, the 8 is 4 above and below, and the 4 separates
        // symbol and title.
        const ImVec2 label(gs.x + 4 + ts.x + 16, std::max(gs.y, ts.y) + 8);
        // Starts 4 higher than the label needs, for the hit area around it. With text 16 high the
        // label is 24 and the button starts at cy - 16, which leaves the label itself centred on
        // cy.
        ImGui::SetCursorScreenPos(ImVec2(x, cy - label.y / 2 - 4));
        DSPlainHitAreaButton(
            "audio-start-stop", ui::Vec2{label.x, label.y},
            [&](ui::Vec2 o) {
                ui::draw::fillRoundedRect(list, ImVec2(o.x, o.y), ImVec2(o.x + label.x, o.y + label.y), 6,
                                          u32(tint.withOpacity(0.2)));
                ds::drawText(list, symbols, ImVec2(o.x + 8, o.y + (label.y - gs.y) / 2), u32(tint), glyph);
                ds::drawText(list, body, ImVec2(o.x + 8 + gs.x + 4, o.y + (label.y - ts.y) / 2), u32(tint),
                             m.startStopTitle);
            },
            [&] { toggle(audio, onToggleAudio); });
        audiopanel::recordLastItem("audio-start-stop", m.startStopTitle, m.active);
        // Uses the real right edge of the last item, so no other ImGui item may come between the
        // button and this line. The blocks to the right shift when the title changes width.
        x = ImGui::GetItemRectMax().x + Spacing;
    }

    // The source.
    {
        const int chosen = audiopanel::drawPicker(
            "audio-source", ui::Rect{x, cy - metrics.pickerHeight / 2, SourcePickerWidth, metrics.pickerHeight},
            m.sourceNames, m.selectedSource, false);
        chooseSource(m, chosen, audio);
        x += SourcePickerWidth + Spacing;
    }

    // The badge: listening, with its pulsing dot, or inactive.
    {
        // The pulse is created once per stretch of listening and kept, as starting it in each
        // frame would hold it at its beginning. This must come before the dot is drawn, which
        // reads pulse_ whenever the model is active.
        if (!m.active) {
            pulse_.reset();
        } else if (!pulse_) {
            pulse_.emplace();
            pulse_->start();
        }
        ImFont* medium = ds::font(Font::system(metrics.caption2, FontWeight::medium));
        ImFont* regular = ds::font(Font::system(metrics.caption2, FontWeight::regular));
        const std::string via = m.listeningVia ? "via " + *m.listeningVia : std::string();
        const ImVec2 bs = ds::textSize(medium, m.badge), vs = ds::textSize(regular, via);
        // Dot 8, gap 6, badge text, then 6 and the source if there is one. Texts of 50 and 40 give
        // 8 + 6 + 50 + 6 + 40 = 110, and the capsule adds 8 at each end for 126.
        const float contentW = 8 + 6 + bs.x + (via.empty() ? 0.f : 6 + vs.x);
        const ImVec2 min(x, cy - (std::max(8.f, bs.y) + 8) / 2), max(x + contentW + 16, cy + (std::max(8.f, bs.y) + 8) / 2);
        // Half the height as the radius makes the ends full half circles: text 12 high gives a
        // capsule of 20 and a radius of 10.
        const float capsule = (max.y - min.y) / 2;
        const Color background = m.active ? systemColor(SystemColor::red, scheme).withOpacity(0.08)
                                          : colors.backgroundTertiary.withOpacity(0.5);
        ui::draw::fillRoundedRect(list, min, max, capsule, u32(background));
        const Color dot = m.active ? systemColor(SystemColor::red, scheme).withOpacity(pulse_->opacity())
                                   : colors.textTertiary;
        ui::draw::fillCircle(list, ImVec2(x + 8 + 4, cy), 4, u32(dot));
        float tx = x + 8 + 8 + 6;
        ds::drawText(list, medium, ImVec2(tx, cy - bs.y / 2), u32(m.active ? colors.textSecondary : colors.textTertiary),
                     m.badge);
        if (!via.empty()) {
            tx += bs.x + 6;
            ds::drawText(list, regular, ImVec2(tx, cy - vs.y / 2), u32(colors.textTertiary), via);
        }
        ui::setNextControlId("audio-status");
        ds::recordControl(min, max, via.empty() ? m.badge : m.badge + " " + via, true, m.active);
        x = max.x + Spacing;
    }

    // From here on it is all transport, so a new block for other sources has to go above this
    // line.
    if (!m.transport) return;
    list->AddRectFilled(ImVec2(x, cy - 10), ImVec2(x + 1, cy + 10), u32(colors.border));
    x += 1 + Spacing;
    if (m.trackPicker) {
        const int chosen = audiopanel::drawPicker(
            "audio-track", ui::Rect{x, cy - metrics.pickerHeight / 2, TrackPickerWidth, metrics.pickerHeight},
            m.trackNames, m.selectedTrack, false);
        chooseTrack(m, chosen, audio);
        x += TrackPickerWidth + Spacing;
    }
    {
        ImGui::SetCursorScreenPos(ImVec2(x, cy - metrics.buttonHeight / 2));
        // The title is empty and the symbol changes with the state, so the pushed id gives the
        // button a fixed scope of its own.
        ImGui::PushID("audio-play-pause");
        DSButton("", DSButtonVariant::secondary, DSButtonSize::sm, std::string(m.playPauseSymbol), false,
                 [&] { audio.edit(&VeloranEngine::toggleFileAudioPause); });
        ImGui::PopID();
        audiopanel::recordLastItem("audio-play-pause", m.playPauseSymbol);
        x = ImGui::GetItemRectMax().x + Spacing;
    }
    {
        ImFont* symbols = ds::symbols(metrics.caption);
        const std::string glyph = ui::symbolText("speaker.fill");
        const ImVec2 gs = ds::textSize(symbols, glyph);
        ds::drawText(list, symbols, ImVec2(x, cy - gs.y / 2), u32(colors.textSecondary), glyph);
        x += gs.x + 4;
        char volume[16];
        std::snprintf(volume, sizeof volume, "%.2f", double(m.volume));
        audiopanel::drawSlider(
            theme, "audio-volume", ui::Rect{x, cy - metrics.bareSlider / 2, VolumeWidth, metrics.bareSlider}, m.volume,
            0, 1, std::nullopt, "%.2f", volume, [&](float v) { audio.edit(&VeloranEngine::setFileAudioVolume, v); }, "audio-volume");
        x += VolumeWidth + Spacing;
    }
    {
        ImFont* digits = ds::font(Font::mono(metrics.caption, FontWeight::regular));
        // Draws one time text, records it and moves the shared x past it. The digits are
        // monospaced, so what follows shifts only when the number of characters changes, as from
        // "9:59" to "10:00".
        const auto time = [&](const char* id, const std::string& text) {
            const ImVec2 ts = ds::textSize(digits, text);
            const ImVec2 at(x, cy - ts.y / 2);
            ds::drawText(list, digits, at, u32(colors.textSecondary), text);
            ui::setNextControlId(id);
            ds::recordControl(at, ImVec2(at.x + ts.x, at.y + ts.y), text, true);
            x += ts.x + 4;
        };
        time("audio-elapsed", m.elapsed);
        char position[16];
        std::snprintf(position, sizeof position, "%.3f", double(m.position));
        // The slider works in fractions from 0 to 1 and sends them as they are: the middle of the
        // track is 0.5, whatever its duration.
        audiopanel::drawSlider(
            theme, "audio-position", ui::Rect{x, cy - metrics.bareSlider / 2, PositionWidth, metrics.bareSlider},
            m.position, 0, 1, std::nullopt, "%.2f", position, [&](float v) { audio.edit(&VeloranEngine::setFileAudioPosition, v); },
            "audio-position");
        x += PositionWidth + 4;
        time("audio-total", m.total);
    }
}
