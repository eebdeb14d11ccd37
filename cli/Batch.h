#pragma once

#include "cli/Options.h"
#include "formats/ImageWriter.h"
#include "generation/Seeds.h"

#include <functional>
#include <string>

namespace tesvel::cli {

// The images of one run, all of the options' size: how many, and each one's seeds and file,
// by its index from 0. Both functions may be called from several threads at once.
struct Images {
    int count = 1;
    std::function<SeedColors(int index)> seeds;
    std::function<std::string(int index)> output;
};

// Makes every image in their order, saying why each that fails does as it fails: with `atOnce`
// above 1 that many side by side, each on one thread; otherwise one after the other, each on
// `threads`. A write that fails in a folder that takes no files, when every image goes there,
// stops the batch with that one line. Run inside the arena of the threads planned. A bar on a
// terminal counts the images, and shows the rows of each that is large enough to wait for.
// Returns the exit code: 0 when every image was written, 1 when any was not.
int makeImages(const Options& options, const formats::ImageFile& file, const Images& images,
               int threads, int atOnce);

}  // namespace tesvel::cli
