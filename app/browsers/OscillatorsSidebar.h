#pragma once
// The sidebar's Osc tab: one card per oscillator running in the engine, polled when the tab shows
// and every half second. A card names the parameter and its node (a click on its header selects
// the node), shows the wave, and edits the oscillator: the "Osc" switch, the wave shape, and the
// frequency, minimum and maximum sliders. Edits go out through the model, each field keeping at
// most one set in flight (the newest value follows when it is done). A poll shows the engine's
// values but never sends them back, and leaves a field alone while it is dragged or its set is in
// flight. A record whose parameter range is not a finite range with its minimum below its maximum
// shows its values with the Min and Max sliders disabled.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/client/Mirrors.h"
#include "app/client/View.h"
#include "app/widgets/WaveformPreview.h"

namespace ui {
class Timer;
}
class EditorEdits;

class OscillatorRowView {
public:
    explicit OscillatorRowView(const ActiveOscillatorInfo& record);

    // A fresh record from the engine: its values shown, except in fields being edited.
    void update(const ActiveOscillatorInfo& record);
    // Draws the card at the cursor, `width` wide; returns its height.
    float draw(ViewContext& context, float width, const std::function<void()>& onTapHeader);

    enum class Field { enabled, waveShape, frequency, minOutput, maxOutput };
    // A user's change of a field: shown at once, sent to the engine (after the set in flight).
    void edit(EditorEdits& edits, Field field, float value);
    bool inFlight(Field field) const;
    bool rangeUsable() const;

    const ActiveOscillatorInfo& record() const { return record_; }
    bool enabled = false;
    WaveShape waveShape = WaveShape::sine;
    float frequency = 0, minOutput = 0, maxOutput = 0;

private:
    float value(Field field) const;
    void set(Field field, float value);
    void send(EditorEdits& edits, Field field, float value);

    ActiveOscillatorInfo record_;
    struct Sending {
        bool inFlight = false;
        std::optional<float> next;
    };
    std::map<Field, Sending> sending_;
    std::map<Field, bool> dragging_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    // The wave, drawn by the oscillator preview the inspector shows too.
    WaveformPreviewView wave_;
};

class OscillatorsSidebarView : public View {
public:
    static constexpr double PollInterval = 0.5;
    OscillatorsSidebarView();
    ~OscillatorsSidebarView() override;

    // Asks for a read of the running oscillators (the cards follow once it is back) and updates
    // the cards from the last one.
    void refresh(ViewContext& context);
    void draw(ui::Rect area, ViewContext& context) override;

    const std::vector<std::string>& order() const { return order_; }
    OscillatorRowView* card(const std::string& paramId);

private:
    // Updates the cards from the model's list when a read came back since the last update.
    void apply(ViewContext& context);

    std::vector<std::string> order_;
    std::map<std::string, std::unique_ptr<OscillatorRowView>> cards_;
    std::shared_ptr<ui::Timer> timer_;
    bool due_ = true;
    uint64_t appliedRevision_ = 0;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
