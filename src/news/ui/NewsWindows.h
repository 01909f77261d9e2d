#pragma once

#include "news/NewsWindowPresenter.h"

#include <memory>

namespace corvantis {

// The news windows on screen: web pages in QtWebEngine.
[[nodiscard]] std::shared_ptr<NewsWindowPresenter> makeNewsWindowPresenter();

} // namespace corvantis
