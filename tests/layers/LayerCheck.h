// The rules that keep the libraries in layers, checked over the include lines of a source
// tree: which of our folders a layer may include, which Qt modules it may reach (directly or
// through our own headers), and that no two units include each other, even in a ring.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

// Path below src/ -> file content.
using TSourceTree = std::map<std::string, std::string>;
// The Qt module ("Core", "Gui", "Widgets", "OpenGL", "OpenGLWidgets", …) that provides an
// angled include such as "QPainter" or "QtGui/qpainter.h"; empty when it is not Qt's.
using TModuleOf = std::function<std::string(const std::string& Header)>;

struct TLayerFinding {
  std::string File;
  std::string Text;
};

std::vector<TLayerFinding> CheckLayers(const TSourceTree& Tree, const TModuleOf& ModuleOf);

// The unit of a file: its header's path without extension; a source without a header of
// its own belongs to the unit whose name starts its name ("uFilesDir.cpp" to "uFiles").
std::string UnitOf(const std::string& File, const TSourceTree& Tree);

// Reads every .h and .cpp below Root.
TSourceTree ReadSourceTree(const std::string& Root);
// Looks a header up in the module folders of a Qt include root ("…/qt6").
TModuleOf QtModuleLookup(const std::string& QtIncludeRoot);
