/*
 * Loads a yes/no dialog from a node file and turns a tap on its buttons into one result code for
 * the listeners. The buttons get their callbacks by name; cb_select stores the don't-ask choice,
 * collects the answers and closes the layer when they allow it. A close from elsewhere comes in
 * through disappearance. Both ways set m_closing before the base layer starts to leave, so
 * whichever is first shuts out the other.
 */
#include "framework/DialogConfirm.h"

#include "engine/base/Log.h"
#include "engine/nodes/Menu.h"
#include "framework/kxMenuItem.h"
#include "framework/xmlLoader.h"
#include "progress/store/UserData.h"

#include <algorithm>

namespace {

constexpr std::string_view kDontAskPrefix = "dialog_dontask_";
constexpr const char* kDontAskMacro = "dontask_visible";

std::string dontAskKey(std::string_view name)
{
    std::string key(kDontAskPrefix);
    key += name;
    return key;
}

} // namespace

engine::IntrusivePtr<DialogConfirm> DialogConfirm::create(std::string_view path, std::string_view name,
                                                          bool showDontAsk)
{
    auto dialog = engine::make_intrusive<DialogConfirm>();
    if (!dialog->init(path, name, showDontAsk))
        return nullptr;
    return dialog;
}

bool DialogConfirm::init(std::string_view path, std::string_view name, bool showDontAsk)
{
    if (!LayerExt::init())
        return false;
    m_name = name;
    std::shared_ptr<pugi::xml_document> doc = xmlLoader::getDoc(path);
    pugi::xml_node root = doc ? doc->document_element() : pugi::xml_node();
    if (!root) {
        std::string text(path);
        engine::log("DialogConfirm: cannot load the dialog [%s]: no such file or no root element", text.c_str());
        return false;
    }
    // The macro lives only while the node tree loads: the file can read it to show the switch, and
    // the next dialog does not inherit this one's value.
    xmlLoader::macros::set(kDontAskMacro, showDontAsk ? "yes" : "no");
    NodeExt::load(root);
    xmlLoader::macros::erase(kDontAskMacro);
    return true;
}

bool DialogConfirm::isDontAsk(std::string_view name)
{
    return UserData::shared().get<bool>(dontAskKey(name), false);
}

void DialogConfirm::setDontAsk(std::string_view name)
{
    UserData::shared().write(dontAskKey(name), true);
    UserData::shared().save();
}

kxCallback DialogConfirm::get_callback_by_description(std::string_view description)
{
    if (description == "ok")
        return [this](engine::Ref* sender) { cb_select(sender, true); };
    if (description == "cancel")
        return [this](engine::Ref* sender) { cb_select(sender, false); };
    if (description == "dontask")
        return [this](engine::Ref* sender) { cb_dontask(sender); };
    return LayerExt::get_callback_by_description(description);
}

void DialogConfirm::cb_dontask(engine::Ref* sender)
{
    m_dontAsk = !m_dontAsk;
    if (auto* item = dynamic_cast<kxMenuItem*>(sender))
        item->setImageNormal(item->getParamCollection().get(m_dontAsk ? "on" : "off"));
}

void DialogConfirm::cb_select(engine::Ref* /*sender*/, bool confirmed)
{
    if (m_closing)
        return;
    // Stored before the listeners run, for a cancel as much as for a confirmation, and it stays
    // stored even if they keep the dialog open.
    if (m_dontAsk)
        setDontAsk(m_name);
    // Confirmed with the switch on gives 1 + 4 = 5, cancelled with it on 2 + 4 = 6.
    int code = (confirmed ? kConfirmed : kCancelled) + (m_dontAsk ? kDontAsk : 0);
    std::vector<bool> answers = pushevent_result(code);
    // With answers that are all false, m_closing stays unset and the buttons can be tapped again.
    if (answers.empty() || std::find(answers.begin(), answers.end(), true) != answers.end())
        close();
}

void DialogConfirm::close()
{
    // Off the stage a layer does not close; it may still be answered later.
    if (!isRunning())
        return;
    m_closing = true;
    if (auto* menu = dynamic_cast<engine::Menu*>(getChildByName("menu")))
        menu->setEnabled(false);
    LayerExt::disappearance(false);
}

void DialogConfirm::disappearance(bool /*force*/)
{
    if (m_closing || !isRunning())
        return;
    m_closing = true;
    if (auto* menu = dynamic_cast<engine::Menu*>(getChildByName("menu")))
        menu->setEnabled(false);
    // No answer can hold the layer here, and the code is a plain 2 whatever the switch shows.
    pushevent(kCancelled);
    LayerExt::disappearance(false);
}
