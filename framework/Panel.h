// A stretchable frame of nine pictures, folder + "1.png" ... folder + "9.png",
// numbered left to right, top to bottom: the corners keep their size, the
// edges and the middle stretch to fill the panel's content size.
#pragma once
#include "engine/nodes/Sprite.h"
#include "engine/scene/Node.h"

#include <array>
#include <string>
#include <string_view>

class Panel : public engine::Node {
public:
    static engine::IntrusivePtr<Panel> create(std::string_view folder = {}, const engine::Size& size = {});
    bool init() override;
    bool init(std::string_view folder);
    bool init(std::string_view folder, const engine::Size& size);

    void setFolder(std::string_view folder);
    [[nodiscard]] const std::string& getFolder() const { return m_folder; }
    void setContentSize(const engine::Size& size) override;

    void createFrames();
    void destroyFrames();
    // Piece n (1 ... 9), or none when it is not shown.
    [[nodiscard]] engine::Sprite* getFrame(int n) const;

private:
    std::string m_folder;
    std::array<engine::IntrusivePtr<engine::Sprite>, 9> m_frames;
};
