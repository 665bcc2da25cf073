// A coupon for the benchmarks: a real one from the reference data, its items repeated
// to the count wanted.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "cfe/cfe.h"

namespace tarvik::bench {

// Loads the sample coupon from TARVIK_DATA_DIR, or else from shared/data next to the source tree.
// It then removes items from the end until `items` are left, or appends items in turn from the
// loaded ones, numbered from loaded+1.
inline std::unique_ptr<cfe::TCFe> LoadCoupon(int items) {
  const char* data = std::getenv("TARVIK_DATA_DIR");
  const std::filesystem::path folder =
      data ? std::filesystem::path(data)
           : std::filesystem::path(TARVIK_SOURCE_DIR) / ".." / "shared" / "data";
  auto coupon = std::make_unique<cfe::TCFe>();
  coupon->LoadFromFile(
      (folder / "cfe-samples/CFe35241260892858000130590014453640107087870316.xml").string());
  const int loaded = coupon->Det.Count();
  while (coupon->Det.Count() > items) coupon->Det.Delete(coupon->Det.Count() - 1);
  for (int n = loaded; n < items; ++n) {
    // With 3 items loaded and 7 wanted, the new items 4 to 7 copy the sources at indices 0, 1, 2,
    // 0. Only the product and tax fields listed below are copied.
    const cfe::TDetCollectionItem& source = coupon->Det[n % loaded];
    cfe::TDetCollectionItem& det = coupon->Det.New();
    det.nItem = n + 1;
    det.Prod.cProd = source.Prod.cProd;
    det.Prod.xProd = source.Prod.xProd;
    det.Prod.uCom = source.Prod.uCom;
    det.Prod.qCom = source.Prod.qCom;
    det.Prod.vUnCom = source.Prod.vUnCom;
    det.Prod.vProd = source.Prod.vProd;
    det.Prod.vDesc = source.Prod.vDesc;
    det.Imposto.vItem12741 = source.Imposto.vItem12741;
  }
  return coupon;
}

}  // namespace tarvik::bench
