#pragma once

#include "formats/ImageWriter.h"
#include "generation/Seeds.h"

#include <QObject>
#include <QString>

#include <thread>

// One export: the picture's colours at a size, as a file in a format.
struct ExportRequest {
    QString fileName;
    int width = 0;
    int height = 0;
    tesvel::SeedColors seeds;
    bool tile = false;  // the seamless tile of the seeds, which must repeat
    tesvel::formats::Format format = tesvel::formats::Format::Png;
};

// Writes an export on a thread of its own: the engine's rows, encoded, through the safe writer,
// so the bytes are those of tesvel-render at that size. Its signals come from that thread;
// receivers in the GUI connect them queued.
class ExportJob : public QObject {
    Q_OBJECT

public:
    enum Outcome { Written, Cancelled, Failed };
    Q_ENUM(Outcome)

    explicit ExportJob(QObject* parent = nullptr);
    // Stops a running export and waits for it: its file is not kept.
    ~ExportJob() override;

    // Starts an export once the previous one has finished; `finished` follows exactly once,
    // also where no thread can start for it.
    void start(const ExportRequest& request);
    // Asks a running export to stop; it ends as Cancelled unless it was already done.
    void cancel();

signals:
    // Thousandths of the preparation: the check pass, or the whole raster where one is needed.
    void preparing(int permille);
    // Thousandths of the image's rows in the file so far.
    void writing(int permille);
    // For Failed, one sentence naming the file or the size and the reason.
    void finished(ExportJob::Outcome outcome, const QString& failure);

private:
    // Emits `finished`; where even that fails, nothing is left to tell.
    void tell(Outcome outcome, const QString& failure) noexcept;

    // Started, stopped and joined by the GUI thread only; the worker sees its stop token.
    std::jthread worker_;
};
