/*
 * Keeps the display colours in one static table and reads or writes its entries by index, ignoring
 * a write outside the range. Storing entry 0 also copies the colour into the default material of
 * the given or current model, so that table and model agree.
 */
#include "views/gl/DisplayColors.h"

#include "core/document/Document.h"
#include "core/model/Model.h"

DisplayColorTable& displayColorTable() {
    static DisplayColorTable table;
    return table;
}

DisplayColor GetDisplayColor(int i) {
    if (i < 0 || i >= kDisplayColorCount) return {};
    const uint32_t w = displayColorTable().entries[i];
    return {static_cast<uint8_t>(w & 0xFF), static_cast<uint8_t>((w >> 8) & 0xFF),
            static_cast<uint8_t>((w >> 16) & 0xFF)};
}

void SetDisplayColor(int i, uint32_t rgbWord, Model3D* model) {
    if (i < 0 || i >= kDisplayColorCount) return;
    displayColorTable().entries[i] = rgbWord & 0xFFFFFF;
    if (i != kColorDefaultFace || !model) return;
    // Read back from the table, so the bytes are split in one place: 0xFFD9D9 gives 217, 217, 255.
    const DisplayColor c = GetDisplayColor(0);
    const float rgb[3] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f};
    Material& m = model->defaultMaterial;
    for (int k = 0; k < 3; ++k) {
        m.ambient[k] = rgb[k];
        m.diffuse[k] = rgb[k];
        m.displayColor[k] = rgb[k];
    }
}

void SetDisplayColor(int i, uint32_t rgbWord) {
    PMdoc* doc = CurrentDocument();
    SetDisplayColor(i, rgbWord, doc ? doc->model.get() : nullptr);
}

void ResetDisplayColors() {
    for (int i = 0; i < kDisplayColorCount; ++i) SetDisplayColor(i, DisplayColorTable::kDefaults[i]);
}
