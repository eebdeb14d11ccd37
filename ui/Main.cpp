#include "ui/Main.h"

#include "generation/ColourText.h"
#include "ui/ExportDialog.h"
#include "ui/OpenColours.h"
#include "ui/PasteMessage.h"
#include "ui/PictureCommand.h"
#include "ui/ProgramIcon.h"
#include "ui/RGB_Colo.h"
#include "ui/SwatchCommands.h"
#include "ui/Wallpaper.h"
#include "ui/WallpaperSchedule.h"
#include "ui/framework/Dispatch.h"

#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QShortcut>
#include <QUndoStack>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include <pwd.h>
#include <unistd.h>

TForm1* Form1 = nullptr;

tesvel::RandomEngine& randomGenerator() {
    static tesvel::RandomEngine engine;
    return engine;
}

void Randomize() { randomGenerator().seed(tesvel::seedFromTime(std::chrono::system_clock::now())); }

QString tempBmpPath() {
    QString home = QFile::decodeName(qgetenv("HOME"));
    if (home.isEmpty()) {
        // Qt would take the root folder; the user's home is in the password database.
        const passwd* user = getpwuid(getuid());
        home = user != nullptr ? QFile::decodeName(user->pw_dir) : QDir::homePath();
    }
    return QDir(home).filePath(QStringLiteral("Temp.BMP"));
}

namespace {

// The stored position suits the screen the form was laid out for. On a smaller or more scaled
// screen the window moves, and shrinks where it must, to lie inside the available area, frame
// and all.
void keepInsideScreen(QWidget& window) {
    const QRect frame = window.frameGeometry();
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QSize margins = frame.size() - window.size();
    window.resize(window.size().boundedTo(area.size() - margins));
    const QSize outer = window.size() + margins;
    // Where even the smallest window is too big, its top left corner stays on the screen.
    const int x =
        std::clamp(frame.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width()));
    const int y =
        std::clamp(frame.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height()));
    window.move(x, y);
}

}  // namespace

TForm1::TForm1(QWidget* parent) : TForm(parent) {
    setupUi(this);
    setWindowIcon(programIcon());
    CopyImageAction->setEnabled(false);
    setAcceptDrops(true);
    buildHistory();
    bindSwatchCommands();
    buildContextMenu();
    // Once shown the window has its frame, whose size counts as well.
    connect(
        this, &TForm::Activate, this, [this] { keepInsideScreen(*this); },
        Qt::SingleShotConnection);
}

// Each menu entry for a swatch raises that swatch's own click, so it reaches ColorSelect through
// the binding in the form definition with the swatch as Sender.
void TForm1::bindSwatchCommands() {
    const std::pair<QAction*, TPanel*> commands[] = {
        {SetULColourAction, ULPanel}, {SetUCColourAction, UCPanel}, {SetURColourAction, URPanel},
        {SetCLColourAction, CLPanel}, {SetCCColourAction, CCPanel}, {SetCRColourAction, CRPanel},
        {SetDLColourAction, DLPanel}, {SetDCColourAction, DCPanel}, {SetDRColourAction, DRPanel}};
    for (const auto& command : commands) {
        TPanel* swatch = command.second;
        connect(command.first, &QAction::triggered, swatch,
                [swatch] { dispatch([swatch] { emit swatch->Click(swatch); }); });
    }
}

// Undo and redo take their texts, and whether they can be chosen, from the history.
void TForm1::buildHistory() {
    history_ = new QUndoStack(this);
    UndoAction = history_->createUndoAction(this, tr("&Undo"));
    UndoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    RedoAction = history_->createRedoAction(this, tr("&Redo"));
    RedoAction->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    addActions({UndoAction, RedoAction});
}

void TForm1::buildContextMenu() {
    contextMenu_ = new QMenu(this);
    contextMenu_->addActions({UndoAction, RedoAction});
    contextMenu_->addSeparator();
    contextMenu_->addActions(
        {ExportImageAction, SetWallpaperAction, CopyImageAction, CopyColoursAction});
    contextMenu_->addActions({PasteColoursAction, OpenColoursAction});
    contextMenu_->addSeparator();
    contextMenu_->addActions({CreateTesvelAction, Random4Action, Random9Action, RandomWPAction});
    contextMenu_->addSeparator();
    // The swatches in the grid's reading order, under one entry that keeps the menu short.
    QMenu* swatches = contextMenu_->addMenu(tr("Set colour"));
    swatches->addActions({SetULColourAction, SetUCColourAction, SetURColourAction,
                          SetCLColourAction, SetCCColourAction, SetCRColourAction,
                          SetDLColourAction, SetDCColourAction, SetDRColourAction});
    contextMenu_->addSeparator();
    contextMenu_->addMenu((new WallpaperSchedule(this))->menu());
    contextMenu_->addSeparator();
    contextMenu_->addAction(SaveTempAction);

    // A right click on any control reaches the form, since none of them has a menu of its own.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { showContextMenu(mapToGlobal(at)); });
    // Not every platform turns the menu key into a context menu request, and none does Shift+F10.
    auto* keys = new QShortcut(this);
    keys->setKeys({QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)});
    connect(keys, &QShortcut::activated, this,
            [this] { showContextMenu(mapToGlobal(rect().center())); });
}

// Where the platform sends both a context menu request and the menu key, the menu opens once.
void TForm1::showContextMenu(const QPoint& position) {
    if (!contextMenu_->isVisible()) {
        contextMenu_->popup(position);
    }
}

void TForm1::CreateTesvel(QObject*) {
    const std::optional<tesvel::SeedColors> before = pictureSeeds_;
    TBitmap& bitmap = Image1->Picture().SetBitmap(std::make_unique<TBitmap>());
    bitmap.SetHeight(100);
    bitmap.SetWidth(200);
    TCanvas& canvas = bitmap.Canvas();
    canvas.FillBlack();
    const tesvel::SeedColors seeds = swatchColors();
    tesvel::plantSeeds(canvas.Pixels(), seeds);
    pictureSeeds_ = seeds;
    CopyImageAction->setEnabled(true);
    Subdivide(canvas, 0, 0, bitmap.Width() - 1, bitmap.Height() - 1);
    if (before != seeds) {
        history_->push(new PictureCommand(
            before, seeds, [this](const std::optional<tesvel::SeedColors>& s) { showPicture(s); }));
    }
}

void TForm1::showPicture(const std::optional<tesvel::SeedColors>& seeds) {
    pictureSeeds_.reset();
    CopyImageAction->setEnabled(false);
    TBitmap& bitmap = Image1->Picture().SetBitmap(std::make_unique<TBitmap>());
    if (!seeds) {
        return;
    }
    bitmap.SetHeight(100);
    bitmap.SetWidth(200);
    // The window's own count of steps paces the build-up of Create Tesvel, which this has none of.
    std::int32_t steps = 0;
    tesvel::generate(bitmap.Canvas().Pixels(), *seeds, steps, {});
    bitmap.Canvas().Changed();
    pictureSeeds_ = seeds;
    CopyImageAction->setEnabled(true);
}

void TForm1::Subdivide(TCanvas& surface, int x1, int y1, int x2, int y2) {
    tesvel::Subdivide(surface.Pixels(), {x1, y1, x2, y2}, SubdivideCount,
                      [this](std::int32_t) { Image1->Repaint(); });
    // What was written after the last progress repaint is shown once the handler returns.
    surface.Changed();
}

void TForm1::ColorSelect(QObject* Sender) {
    Form2->ShowModal();
    auto* swatch = qobject_cast<TPanel*>(Sender);
    if (swatch != nullptr && swatch->Color() != Form2->SelectedColor) {
        history_->push(new SwatchCommand(*swatch, Form2->SelectedColor));
    }
}

void TForm1::SpeedButton2Click(QObject*) { Image1->Picture().SaveToFile(tempBmpPath()); }

void TForm1::SpeedButton3Click(QObject*) {
    changeSwatches(tr("Random 4"), tesvel::Random4(randomGenerator()));
}

void TForm1::SpeedButton4Click(QObject*) {
    changeSwatches(tr("Random 9"), tesvel::Random9(randomGenerator()));
}

void TForm1::SpeedButton5Click(QObject*) {
    changeSwatches(tr("Random WP"), tesvel::RandomWP(randomGenerator()));
}

void TForm1::SpeedButton7Click(QObject*) { close(); }

void TForm1::ExportImage() {
    dispatch([this] {
        ExportDialog dialog(pictureColors(), swatchColors(), this);
        dialog.exec();
    });
}

void TForm1::SetAsWallpaper() {
    dispatch([this] {
        if (wallpaper_ == nullptr) {
            wallpaper_ = new Wallpaper(this);
        }
        wallpaper_->start(pictureColors());
    });
}

void TForm1::CopyImage() {
    dispatch([this] {
        const TBitmap* bitmap = Image1->Picture().Bitmap();
        if (bitmap == nullptr || bitmap->Empty()) {
            return;
        }
        const QImage image = bitmap->ToImage();
        if (image.isNull()) {
            throw std::bad_alloc();
        }
        QGuiApplication::clipboard()->setImage(image);
    });
}

void TForm1::CopyColours() {
    dispatch([this] {
        const std::string colours =
            tesvel::seedArguments(pictureColors(), tesvel::ColourSpelling::QuotedHash);
        QGuiApplication::clipboard()->setText(QStringLiteral("tesvel-render -s 200x100 ") +
                                              QString::fromStdString(colours));
    });
}

// The clipboard's text as the colour parser reads it, or the colours of a file copied in a file
// manager; the swatches stay where it gives none.
void TForm1::PasteColours() {
    dispatch([this] {
        if (const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            data != nullptr && data->hasUrls() && !data->urls().isEmpty()) {
            openColoursOf(data->urls().constFirst(), tr("Paste Colours"));
            return;
        }
        const QString text = QGuiApplication::clipboard()->text();
        const QByteArray bytes = text.toUtf8();
        const tesvel::ColourText pasted = tesvel::parseColourText(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        if (pasted.problem != tesvel::ColourText::Problem::None) {
            QMessageBox::warning(this, tr("Paste Colours"), pasteRefusal(text, pasted));
            return;
        }
        changeSwatches(tr("Paste Colours"), pasted.seeds);
    });
}

tesvel::SeedColors TForm1::swatchColors() const {
    return {ULPanel->Color(), UCPanel->Color(), URPanel->Color(),
            CLPanel->Color(), CCPanel->Color(), CRPanel->Color(),
            DLPanel->Color(), DCPanel->Color(), DRPanel->Color()};
}

tesvel::SeedColors TForm1::pictureColors() const { return pictureSeeds_.value_or(swatchColors()); }

void TForm1::setSwatches(const tesvel::SeedColors& colors) {
    ULPanel->setColor(colors.UL);
    URPanel->setColor(colors.UR);
    DLPanel->setColor(colors.DL);
    DRPanel->setColor(colors.DR);
    UCPanel->setColor(colors.UC);
    DCPanel->setColor(colors.DC);
    CLPanel->setColor(colors.CL);
    CRPanel->setColor(colors.CR);
    CCPanel->setColor(colors.CC);
}

void TForm1::changeSwatches(const QString& step, const tesvel::SeedColors& colors) {
    const tesvel::SeedColors before = swatchColors();
    if (colors != before) {
        history_->push(new SwatchesCommand(
            step, before, colors, [this](const tesvel::SeedColors& c) { setSwatches(c); }));
    }
}

void TForm1::OpenColours() {
    dispatch([this] {
        const QString chosen = chooseColoursFile(this);
        if (!chosen.isEmpty()) {
            openColoursOf(QUrl::fromLocalFile(chosen), tr("Open Colours"));
        }
    });
}

void TForm1::openColoursOf(const QUrl& file, const QString& title) {
    if (!file.isLocalFile()) {
        QMessageBox::warning(this, title, notALocalFile(file.toDisplayString()));
        return;
    }
    const QString path = file.toLocalFile();
    const tesvel::formats::RecipeRead read =
        tesvel::formats::readRecipeFile(QFile::encodeName(path).toStdString());
    if (!read.recipe) {
        QMessageBox::warning(this, title, openRefusal(path, read));
        return;
    }
    changeSwatches(tr("Open Colours"), read.recipe->seeds);
}

// Any file is taken, so that one that keeps no colours is told why.
void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void TForm1::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    // After the drop has ended, so that a message box does not hold the drag's source.
    QMetaObject::invokeMethod(
        this,
        [this, file = urls.constFirst()] {
            dispatch([&] { openColoursOf(file, tr("Open Colours")); });
        },
        Qt::QueuedConnection);
}
