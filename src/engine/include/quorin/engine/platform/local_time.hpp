#pragma once
// Local time: the wall clock and the device's time zone.
//
//   quorin::engine::platform::IcuLocalTime time("Asia/Shanghai");
//   time.setNow(1700000000);                              // fix the clock
//   std::int64_t t = time.toEpoch({2024, 1, 31, 12, 0, 90});  // carries over
//   int east = time.offsetAt(0);                          // 28800

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorin::engine::platform {

/// A local date and time. Fields out of their range carry over into the next
/// unit as a calendar does (month 13 is January of the next year, second 90
/// is a minute and a half).
struct LocalDateTime {
  std::int64_t year = 1970;
  std::int64_t month = 1;  ///< 1 to 12
  std::int64_t day = 1;    ///< 1 to 31
  std::int64_t hour = 0;
  std::int64_t minute = 0;
  std::int64_t second = 0;
  friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

/// The interface the helpers use; the host may supply its own.
class LocalTime {
 public:
  /// The years (proleptic Gregorian, UTC; year 0 is 1 BC) whose instants
  /// the conversions take: about +-1.6e14 seconds from the epoch.
  static constexpr std::int64_t kMinYear = -5'000'000;
  static constexpr std::int64_t kMaxYear = 5'000'000;

  virtual ~LocalTime() = default;
  /// The current time in whole seconds since the epoch.
  virtual std::int64_t now() const = 0;
  /// The zone's IANA name.
  virtual std::string zone() const = 0;
  /// The instant, in seconds since the epoch, of a local date and time read
  /// by the zone's rules on that day (daylight saving included). Throws
  /// quorin::Error, naming the fields, when that instant (fields carried)
  /// lies outside the years kMinYear to kMaxYear.
  virtual std::int64_t toEpoch(const LocalDateTime& local) const = 0;
  /// The local date and time at an instant, fields in range. Throws
  /// quorin::Error, naming the instant, outside the years kMinYear to
  /// kMaxYear.
  virtual LocalDateTime toLocal(std::int64_t epochSeconds) const = 0;
  /// The zone's offset east of UTC, in seconds, at an instant.
  virtual int offsetAt(std::int64_t epochSeconds) const = 0;
};

/// The default: ICU's time zones. A local time that a daylight-saving gap
/// skips is read with the offset in force before the gap (02:30 of a spring
/// gap of one hour is 03:30); a local time that repeats reads as its first
/// occurrence.
class IcuLocalTime final : public LocalTime {
 public:
  /// The zone by IANA name; default "UTC". Throws quorin::Error for a name
  /// ICU does not know.
  explicit IcuLocalTime(std::string_view zone = "UTC");
  ~IcuLocalTime() override;
  IcuLocalTime(const IcuLocalTime&) = delete;
  IcuLocalTime& operator=(const IcuLocalTime&) = delete;

  /// Replaces the zone. Throws quorin::Error for an unknown name and keeps
  /// the zone it had.
  void setZone(std::string_view zone);
  /// Fixes the clock at `epochSeconds`; nullopt follows the system clock.
  void setNow(std::optional<std::int64_t> epochSeconds) { now_ = epochSeconds; }

  std::int64_t now() const override;
  std::string zone() const override { return zoneName_; }
  std::int64_t toEpoch(const LocalDateTime& local) const override;
  LocalDateTime toLocal(std::int64_t epochSeconds) const override;
  int offsetAt(std::int64_t epochSeconds) const override;

 private:
  struct Zone;
  std::unique_ptr<Zone> zone_;
  std::string zoneName_;
  std::optional<std::int64_t> now_;
};

}  // namespace quorin::engine::platform
