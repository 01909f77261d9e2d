#pragma once

#include "news/NewsWindowPresenter.h"

#include <QUrl>

#include <functional>
#include <memory>

namespace corvantis {

// The news windows on screen: web pages in QtWebEngine. Links that leave the windows go to
// `openLink` (the desktop's browser when none is given).
[[nodiscard]] std::shared_ptr<NewsWindowPresenter>
makeNewsWindowPresenter(std::function<void(const QUrl&)> openLink = {});

} // namespace corvantis
