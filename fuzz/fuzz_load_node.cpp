// Node building from hostile documents: the bytes are parsed as one XML
// document and its root is loaded with the element overload.
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/scene/Node.h"
#include "framework/xmlLoader.h"

#include <pugixml.hpp>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (engine::setLogEcho(false), true);
    (void)quiet;

    xmlLoader::macros::clear();
    pugi::xml_document doc;
    if (!doc.load_buffer(data, size))
        return 0;
    {
        engine::IntrusivePtr<engine::Node> node = xmlLoader::load_node(doc.first_child());
        if (node && node->getParent())
            std::abort(); // a freshly built root has no parent
    }
    // The factory autoreleases what it builds; a frame would drain it.
    engine::AutoreleasePool::shared().drain();
    // Nothing stays booked once a load has ended.
    if (xmlLoader::get_callback_by_description("x"))
        std::abort();
    return 0;
}
