#include "generation/Seeds.h"

namespace tesvel {

void plantSeeds(Raster& raster, const SeedColors& seeds) {
    const int right = raster.width() - 1;
    const int bottom = raster.height() - 1;
    const int midX = right / 2;
    const int midY = bottom / 2;
    raster.setPixel(0, 0, seeds.UL);
    raster.setPixel(0, bottom, seeds.DL);
    raster.setPixel(right, bottom, seeds.DR);
    raster.setPixel(right, 0, seeds.UR);
    raster.setPixel(midX, midY, seeds.CC);
    raster.setPixel(midX, 0, seeds.UC);
    raster.setPixel(midX, bottom, seeds.DC);
    raster.setPixel(0, midY, seeds.CL);
    raster.setPixel(right, midY, seeds.CR);
}

}  // namespace tesvel
