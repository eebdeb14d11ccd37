#include "ui/ExportJob.h"

#include "fileio/SafeWrite.h"
#include "formats/RecipeFile.h"
#include "generation/ImageSource.h"
#include "generation/Tile.h"
#include "machine/Budget.h"
#include "machine/Plan.h"
#include "machine/Processors.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <new>
#include <span>
#include <stdexcept>
#include <system_error>

namespace {

using tesvel::ColorValue;
namespace fileio = tesvel::fileio;
namespace formats = tesvel::formats;

struct Result {
    ExportJob::Outcome outcome = ExportJob::Failed;
    QString failure;
};

// Calls `report` with a new value only when it differs from the last one reported. Reached
// from whichever worker thread reports at the time, one at a time: the last value is atomic.
class Throttle {
public:
    explicit Throttle(std::function<void(int)> report) : report_(std::move(report)) {}
    void operator()(int value) {
        if (last_.exchange(value, std::memory_order_relaxed) != value) {
            report_(value);
        }
    }

private:
    std::function<void(int)> report_;
    std::atomic<int> last_{-1};
};

template <typename Source>
Result writeFrom(const Source& source, const ExportRequest& request, std::stop_token stop,
                 int threads, Throttle& onRows) {
    const formats::ImageFile file = formats::withRecipe(
        {request.width, request.height, request.format, formats::Compression::Fast},
        {request.width, request.height, request.tile, request.seeds});
    const fileio::WriteResult written = fileio::writeFile(
        QFile::encodeName(request.fileName).toStdString(),
        [&](const fileio::PieceWriter& write) {
            return formats::writeImage(
                file,
                [&source](int first, int count, std::span<ColorValue> out) {
                    source.rows(first, count, out);
                },
                write, threads,
                [&](int rows) {
                    onRows(static_cast<int>(std::int64_t{rows} * 1000 / request.height));
                });
        },
        // A FIFO that nobody reads would hold the export, and the window, forever; one that
        // stops reading is written without blocking, so that Cancel still ends the export.
        fileio::FifoWithoutReader::Refuse, stop);
    if (written.ok()) {
        return {ExportJob::Written, {}};
    }
    if (stop.stop_requested()) {
        return {ExportJob::Cancelled, {}};
    }
    return {ExportJob::Failed, QStringLiteral("Cannot write %1: %2.")
                                   .arg(QDir::toNativeSeparators(request.fileName),
                                        QString::fromStdString(written.reason()))};
}

// A failed export's sentence, made where memory may have run out: when even the sentence
// cannot be made, a fixed one stands in, so that nothing escapes the worker.
template <typename Sentence>
Result failure(const Sentence& sentence) noexcept {
    try {
        return {ExportJob::Failed, sentence()};
    } catch (...) {
        return {ExportJob::Failed, QStringLiteral("Not enough memory to export the image.")};
    }
}

// Everything the worker does; no exception leaves it.
Result runExport(const ExportRequest& request, std::stop_token stop, Throttle& onPrepare,
                 Throttle& onRows) noexcept {
    try {
        // The command line's plan, on threads from the process's one budget, which Set as
        // Wallpaper and Export Image share when both run.
        const bool mayHoldRaster =
            request.tile
                ? tesvel::TileSource::mayHoldRaster(request.width, request.height, request.seeds)
                : tesvel::ImageSource::mayHoldRaster(request.width, request.height, request.seeds);
        const tesvel::machine::Plan plan(
            {request.width, request.height, mayHoldRaster, tesvel::machine::availableProcessors()});
        if (!plan.fits()) {
            throw std::bad_alloc();
        }
        const int threads = plan.threads();
        const auto prepared = [&onPrepare](double fraction) {
            onPrepare(static_cast<int>(fraction * 1000));
        };
        Result result;
        plan.run([&] {
            if (request.tile) {
                const tesvel::TileSource source(request.width, request.height, request.seeds,
                                                threads, stop, prepared);
                result = writeFrom(source, request, stop, threads, onRows);
            } else {
                const tesvel::ImageSource source(request.width, request.height, request.seeds,
                                                 threads, stop, prepared);
                result = writeFrom(source, request, stop, threads, onRows);
            }
        });
        return result;
    } catch (const tesvel::ImageSource::Stopped&) {
        return {ExportJob::Cancelled, {}};
    } catch (const std::bad_alloc&) {
        return failure([&] {
            return QStringLiteral("Not enough memory for a %1x%2 image.")
                .arg(request.width)
                .arg(request.height);
        });
    } catch (const std::exception& problem) {
        return failure([&] {
            return QStringLiteral("Cannot export %1: %2.")
                .arg(QDir::toNativeSeparators(request.fileName), QString::fromUtf8(problem.what()));
        });
    } catch (...) {
        return failure([&] {
            return QStringLiteral("Cannot export %1.")
                .arg(QDir::toNativeSeparators(request.fileName));
        });
    }
}

}  // namespace

ExportJob::ExportJob(QObject* parent) : QObject(parent) {}

ExportJob::~ExportJob() {
    // Joined here, not by the member's own destructor: the worker emits this object's signals.
    if (worker_.joinable()) {
        worker_.request_stop();
        worker_.join();
    }
}

void ExportJob::start(const ExportRequest& request) {
    if (worker_.joinable()) {
        worker_.join();
    }
    try {
        tesvel::machine::ThreadBudget::process().startOwnThread([&] {
            worker_ = std::jthread([this, request](std::stop_token stop) {
                Throttle onPrepare([this](int permille) { emit preparing(permille); });
                Throttle onRows([this](int permille) { emit writing(permille); });
                const Result result = runExport(request, stop, onPrepare, onRows);
                tell(result.outcome, result.failure);
            });
        });
    } catch (const std::system_error& error) {
        // No thread of its own could start (a process limit): the export ends as it began.
        const Result result = failure([&] {
            return QStringLiteral("Cannot export %1: %2.")
                .arg(QDir::toNativeSeparators(request.fileName),
                     QString::fromStdString(error.code().message()));
        });
        tell(result.outcome, result.failure);
    } catch (...) {
        tell(Failed, QStringLiteral("Not enough memory to export the image."));
    }
}

void ExportJob::tell(Outcome outcome, const QString& failure) noexcept {
    try {
        emit finished(outcome, failure);
    } catch (...) {
        // Without the memory to post the news there is no way left to tell the window.
    }
}

void ExportJob::cancel() { worker_.request_stop(); }
