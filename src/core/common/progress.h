// Progress and cancellation for long operations.
//
// An operation calls open(title), then poll(percent) as it goes (true means the user pressed
// Esc: operations that can be cancelled stop), then close(). The bar is repainted and the
// keyboard looked at only when percent/5 changes, which keeps polling in tight loops cheap.
// The step starts at 5, so the first poll looks unless the percentage lies in 25..29.
#pragma once

#include <string>
#include <string_view>

namespace vistarel::common {

class ProgressBackend {
public:
    virtual ~ProgressBackend() = default;
    virtual void show(std::string_view title) = 0;
    virtual void repaint(int percent) = 0;
    // True when Esc was pressed since the last look; consumes one pending key press.
    virtual bool takeEscape() = 0;
    virtual void hide() = 0;
};

class Progress {
public:
    Progress() = default;
    explicit Progress(ProgressBackend* backend) : backend_(backend) {}
    virtual ~Progress() = default;

    void open(std::string_view title) {
        open_ = true;
        percent_ = 0;
        step_ = 5;
        title_ = title;
        if (backend_) backend_->show(title);
    }
    // Sets the percentage and polls; true = cancel requested.
    bool poll(int percent) {
        percent_ = percent;
        if (!open_) return false;
        if (percent / 5 == step_) return false;
        step_ = percent / 5;
        if (!backend_) return false;
        backend_->repaint(percent);
        return backend_->takeEscape();
    }
    void close() {
        if (!open_) return;
        open_ = false;
        if (backend_) backend_->hide();
    }
    bool isOpen() const { return open_; }
    int percent() const { return percent_; }
    int step() const { return step_; }
    const std::string& title() const { return title_; }

private:
    ProgressBackend* backend_ = nullptr;
    bool open_ = false;
    int percent_ = 0;
    int step_ = 5;
    std::string title_;
};

// Opens on construction and closes on every way out of a scope.
class ProgressScope {
public:
    ProgressScope(Progress& p, std::string_view title) : p_(p) { p_.open(title); }
    ~ProgressScope() { p_.close(); }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
    bool poll(int percent) { return p_.poll(percent); }

private:
    Progress& p_;
};

}  // namespace vistarel::common
