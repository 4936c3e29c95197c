// A slider for the music or the sound volume (0 to 100): it shows the volume
// the audio wrapper has and sets it while dragged. Node files build it as
// "volumeslider" with "channel" ("music" or "sound") and the pictures "bar",
// "fill" and "ball".
#pragma once
#include "engine/ui/Slider.h"
#include "framework/NodeExt.h"

class VolumeSlider : public engine::ui::Slider, public NodeExt {
public:
    enum class Channel { music, sound };

    static engine::IntrusivePtr<VolumeSlider> create();
    bool init() override;
    engine::Node* as_node_pointer() override { return this; }

    void setChannel(Channel channel);
    [[nodiscard]] Channel getChannel() const { return m_channel; }
    // Shows the volume the audio wrapper has now (after the on/off switch flipped it).
    void showVolume();

    void onEnter() override;
    bool setProperty(int id, std::string_view value) override;
    bool setProperty(std::string_view name, std::string_view value) override;

private:
    Channel m_channel = Channel::music;
};
