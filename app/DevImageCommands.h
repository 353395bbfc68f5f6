#pragma once
// The commands of the pictures placed on the development: paste from a file
// (main menu), and the image menu's order, properties and delete, each on
// the first selected image.
#include <functional>

class CommandTable;
class CTenkaizuView;
class Material;
struct ToolContext;

namespace shell {

// The image menu's commands.
namespace imagecmd {
constexpr int kToTop = 32803;
constexpr int kUp = 32801;
constexpr int kDown = 32804;
constexpr int kToBottom = 32806;
constexpr int kBelowParts = 32809;
constexpr int kAboveParts = 32813;
constexpr int kProperties = 33030;
constexpr int kDelete = 32807;
}  // namespace imagecmd

// What the image commands reach the development view through; each may stay
// empty (no view: nothing runs).
struct DevImagePorts {
    // Runs an edit with the view's tool ports and applies its redraw.
    std::function<void(const std::function<void(ToolContext&)>&)> runEdit;
    // The view's tools forget their picks.
    std::function<void()> resetPicks;
    // Makes a material's texture under the view's drawing context.
    std::function<void(Material&)> createTexture;
};

// Gives the image commands their handlers. The file and the properties come
// from the shell's file dialog and dialog services.
void InstallDevImageCommands(CommandTable& table, DevImagePorts ports);
// The same through the development view `view` returns (null: none).
void InstallDevImageCommands(CommandTable& table, std::function<CTenkaizuView*()> view);

}  // namespace shell
