// A yes/no dialog layer loaded from a node file. Its buttons name the
// callbacks "ok", "cancel" and, when offered, "dontask" (a switch remembered
// in the user data under the dialog's name). Listeners get the result code,
// 1 confirmed or 2 cancelled, plus 4 with the switch on; the dialog closes
// when any of them answers true, or when nobody listens.
//   auto dialog = DialogConfirm::create("ini/dialogs/gameexit.xml", "gameexit", false);
//   dialog->add(observerTag(this), [](int code) { return true; });
#pragma once
#include "framework/LayerExt.h"
#include "framework/base/Observer.h"

#include <string>
#include <string_view>

class DialogConfirm : public LayerExt, public Observer<bool(int)> {
public:
    static constexpr int kConfirmed = 1;
    static constexpr int kCancelled = 2;
    static constexpr int kDontAsk = 4;

    // None when the node file does not load.
    static engine::IntrusivePtr<DialogConfirm> create(std::string_view path, std::string_view name,
                                                      bool showDontAsk);
    using LayerExt::init;
    bool init(std::string_view path, std::string_view name, bool showDontAsk);

    [[nodiscard]] static bool isDontAsk(std::string_view name);
    static void setDontAsk(std::string_view name);

    kxCallback get_callback_by_description(std::string_view description) override;
    // Closing another way (the Back key) counts as cancelled.
    void disappearance(bool force) override;

    [[nodiscard]] const std::string& getName() const { return m_name; }
    [[nodiscard]] bool isDontAskOn() const { return m_dontAsk; }

private:
    void cb_select(engine::Ref* sender, bool confirmed);
    void cb_dontask(engine::Ref* sender);
    void close();

    std::string m_name;
    bool m_dontAsk = false;
    // Set once closing has begun: a second tap before the layer is gone
    // must not answer again.
    bool m_closing = false;
};
