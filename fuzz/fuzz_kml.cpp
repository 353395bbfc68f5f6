// libFuzzer target: the KML reader over arbitrary bytes. The file sits in a
// folder that does not exist, so no model file is ever found.
//
// It also holds the nesting measure to its promise: whenever TinyXML parses
// a text, the element tree it builds is never deeper than the measure said
// (the measure is what keeps TinyXML's recursive parser off deep texts).
#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/model/Model.h"
#include "io/LoaderDAE.h"
#include "io/LoaderKML.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Model3D model;
    LoaderKML loader("/nonexistent-folderon-fuzz/doc.kml", &model);
    loader.ReadFromBytes(bytes);

    const std::string text = io::DecodeXmlText(bytes);
    const size_t measured = io::XmlNestingDepth(text);
    if (measured <= io::kMaxXmlDepth) {
        TiXmlDocument doc;
        doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
        if (io::XmlTreeDepth(doc) > measured) __builtin_trap();
    }
    return 0;
}
