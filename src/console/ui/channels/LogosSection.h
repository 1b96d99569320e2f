#pragma once
// The channel's three logo variants, each with a preview and an upload
// button. Previews of PNG logos come from the workspace's asset service and
// are kept by asset id while the section lives.

#include "console/api/ConsoleClient.h"
#include "console/state/CatalogStore.h"
#include "host_api/PluginRegistry.h"
#include "kit/Tokens.h"

#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

namespace quillane {

class VelmoraButton;
class VelmoraSpinner;
class VelmoraLabel;

inline constexpr qint64 logoByteLimit = 2 * 1024 * 1024;

// "image/png" for a name ending ".png", "image/svg+xml" for ".svg", in any
// case; none otherwise.
std::optional<QString> logoMime(const QString& name);

// "2.0 KB": the size in KiB with one decimal.
QString logoSizeText(qint64 sizeBytes);

// Decodes a preview only as PNG and only when its header claims a bounded
// image; a null image otherwise. The bytes come from a server.
QImage decodeLogoPreview(const QByteArray& bytes);

//   box: 120 x 68, 1 px separator border, radius 6; fill 3A3A3C for the
//        white variant, `group` otherwise; the image fits inside a 4 px margin
class LogoPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize boxSize{120, 68};
    static constexpr int margin = tokens::space::tight;

    explicit LogoPreview(bool darkBox, QWidget* parent = nullptr);

    void showCaption(const QString& text);
    void showLoading();
    void showImage(const QImage& image);

    QString caption() const;
    bool isLoading() const;
    const QImage& image() const { return m_image; }
    // Where the image is drawn, in this widget's coordinates; empty without one.
    QRect imageRect() const;

    QSize sizeHint() const override { return boxSize; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_dark;
    QImage m_image;
    VelmoraLabel* m_caption;
    VelmoraSpinner* m_spinner;
};

class LogosSection : public QWidget {
    Q_OBJECT
public:
    struct Services {
        QPointer<CatalogStore> catalog{};
        // The signed-in workspace's API client; null: no previews fetched.
        std::function<ConsoleClient*()> assets{};
        FileChooserPlugin* chooser = nullptr;
    };

    explicit LogosSection(Services services, QWidget* parent = nullptr);

    // The channel as the store holds it now, and whether uploads are allowed.
    void update(const cv1::Channel& channel, bool editable);

    LogoPreview* preview(int variant) const;
    VelmoraButton* uploadButton(int variant) const;
    bool isUploading() const { return m_uploading.has_value(); }

private:
    struct Row {
        int variant;
        LogoPreview* preview;
        VelmoraButton* button;
        QString shownAsset; // the asset the preview shows decoded, if any
    };

    void refresh();
    void refreshPreview(Row& row);
    void load(const QString& assetId);
    QCoro::Task<> fetch(QString assetId);
    void pick(int variant);
    QCoro::Task<> upload(int variant, PickedFile file);

    Services m_services;
    cv1::Channel m_channel;
    bool m_editable = false;
    std::optional<int> m_uploading;
    bool m_picking = false;
    QHash<QString, QByteArray> m_cache;
    QHash<QString, QImage> m_decoded;  // decoding once per asset, not per keystroke
    QSet<QString> m_fetching;
    std::array<Row, 3> m_rows;
};

} // namespace quillane
