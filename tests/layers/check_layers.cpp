// check_layers SRC_DIR QT_INCLUDE_ROOT: prints every broken layer rule of the tree and
// exits with 1 when there is one.
#include "LayerCheck.h"

#include <iostream>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: check_layers SRC_DIR QT_INCLUDE_ROOT\n";
    return 2;
  }
  const std::vector<TLayerFinding> Findings = CheckLayers(ReadSourceTree(argv[1]), QtModuleLookup(argv[2]));
  for (const TLayerFinding& Finding : Findings) std::cout << Finding.File << ": " << Finding.Text << '\n';
  if (Findings.empty()) std::cout << "layers: no include crosses a layer, no unit is in a cycle\n";
  return Findings.empty() ? 0 : 1;
}
