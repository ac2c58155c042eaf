#pragma once

#include <QString>

#include "MovieContainer.h"

// Plays one of the service's videos (education, or greetings and promotions
// under the marketing folder). The service source (storage token and asset
// address) is opened at the first status check.
class ZEKUContainer : public MovieContainer
{
    Q_OBJECT
public:
    explicit ZEKUContainer(QWidget *parent = nullptr);

    bool Marketing = false;
    QString VideoID;

protected:
    void startMovie() override;
    bool requestedPreviewEnds() const override { return false; }
    bool previewFollowsResize() const override { return false; }
    // Presses on the video go no further.
    void mousePressEvent(QMouseEvent *event) override;
};
