/*
 * Reads a map picture's tap settings from its file and counts the taps down.
 */
#include "battle/screen/Decoration.h"

#include "framework/base/ValueFormats.h"

engine::IntrusivePtr<Decoration> Decoration::create() { return engine::create<Decoration>(); }

bool Decoration::setProperty(std::string_view name, std::string_view value)
{
    if (name == "interactive")
        m_interactive = strToBool(value);
    else if (name == "touches")
        m_touches = strToInt(value);
    else if (name == "scores")
        m_scores = strToInt(value);
    else
        return NodeExt::setProperty(name, value);
    return true;
}

// With touches 3, two taps run "touch" and return false, the third returns true; after that, at 0,
// taps are refused.
bool Decoration::touch()
{
    if (!m_interactive || m_touches <= 0)
        return false;
    --m_touches;
    if (m_touches > 0) {
        runEvent("touch");
        return false;
    }
    return true;
}
