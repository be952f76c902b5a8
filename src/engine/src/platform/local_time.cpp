/*
 * Converts between epoch seconds and the wall-clock fields of one named time zone, using ICU.
 * Going to an instant, fields are first carried into range by integer arithmetic and the zone's
 * calendar then resolves the offset; going back, the same calendar is set to the instant and its
 * fields are read. Offsets come from the zone directly. Even the const conversions change that
 * shared calendar, so they must not run concurrently on one object.
 */
#include <quorin/engine/platform/local_time.hpp>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/ucal.h>
#include <unicode/unistr.h>

#include <quorin/error.hpp>

namespace quorin::engine::platform {

// Zone and calendar live and are replaced together, so a calendar never outlasts the zone it was
// made for.
struct IcuLocalTime::Zone {
  std::unique_ptr<icu::TimeZone> tz;
  std::unique_ptr<icu::Calendar> cal;  // of tz, made by the first conversion and reused

  icu::Calendar& calendar();
};

namespace {

std::unique_ptr<icu::TimeZone> makeZone(std::string_view name) {
  const icu::UnicodeString id = icu::UnicodeString::fromUTF8(
      icu::StringPiece(name.data(), static_cast<std::int32_t>(name.size())));
  std::unique_ptr<icu::TimeZone> tz(icu::TimeZone::createTimeZone(id));
  // ICU answers an unknown name with the zone "Etc/Unknown", and also knows
  // that name itself; both mean no zone.
  icu::UnicodeString got;
  if (!tz || *tz == icu::TimeZone::getUnknown() || tz->getID(got) == UCAL_UNKNOWN_ZONE_ID)
    throw Error("local time: unknown time zone \"" + std::string(name) + "\"");
  return tz;
}

// A calendar of the zone, lenient so that fields carry over.
std::unique_ptr<icu::Calendar> makeCalendar(const icu::TimeZone& tz) {
  UErrorCode status = U_ZERO_ERROR;
  auto cal = std::make_unique<icu::GregorianCalendar>(tz, status);
  if (U_FAILURE(status))
    throw Error(std::string("local time: ICU calendar: ") + u_errorName(status));
  // Proleptic Gregorian rules for every date.
  cal->setGregorianChange(-std::numeric_limits<double>::infinity(), status);
  cal->setLenient(true);
  // When clocks go back, a time that occurs twice means the earlier instant. When they go forward,
  // a skipped time is read with the offset before the change: 02:30 in a gap from 02:00 to 03:00
  // becomes 03:30.
  cal->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
  cal->setSkippedWallTimeOption(UCAL_WALLTIME_LAST);
  return cal;
}

}  // namespace

icu::Calendar& IcuLocalTime::Zone::calendar() {
  if (!cal) cal = makeCalendar(*tz);
  return *cal;
}

namespace {

// 128 bits leave room to turn very large field values into seconds before the range check.
__extension__ using Wide = __int128;

// Rounds down where C++ division truncates toward zero: -1 / 12 gives 0 with remainder -1, so the
// result is corrected to -1.
constexpr Wide floorDiv(Wide a, Wide b) {
  const Wide q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Days since 1970-01-01 of the proleptic Gregorian date y-m-d (m 1 to 12;
// d may lie outside the month and carries).
constexpr Wide daysFromCivil(Wide y, int m, Wide d) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before.
  y -= m <= 2 ? 1 : 0;
  const Wide era = floorDiv(y, 400);
  const Wide yoe = y - era * 400;
  const int mp = (m + 9) % 12;
  // The month term gives the days before month mp, with March as 0: April is (153 + 2) / 5 = 31,
  // May (306 + 2) / 5 = 61.
  const Wide doe = yoe * 365 + yoe / 4 - yoe / 100 + (153 * mp + 2) / 5 + d - 1;
  // For 1970-01-01, era is 4 and doe 135080, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

// The date of a day since 1970-01-01.
void civilFromDays(Wide z, std::int64_t& y, int& m, int& d) {
  z += 719468;
  const Wide era = floorDiv(z, 146097);
  const Wide doe = z - era * 146097;
  // Leap days are taken out before dividing by 365. Day 1460, the leap day closing the fourth
  // year, gives 1459 / 365 = 3 and so stays in year 3.
  const Wide yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const Wide doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Inverts the month term above: day 31 gives 157 / 153 = 1, April, and then d = 31 - 31 + 1 = 1.
  const Wide mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<std::int64_t>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

// The instants both conversions take, well inside what ICU's calendar holds.
constexpr std::int64_t kMinSeconds =
    static_cast<std::int64_t>(daysFromCivil(LocalTime::kMinYear, 1, 1) * 86400);
constexpr std::int64_t kMaxSeconds =
    static_cast<std::int64_t>(daysFromCivil(Wide{LocalTime::kMaxYear} + 1, 1, 1) * 86400 - 1);
constexpr std::int64_t kDay = 86400;

std::string range() {
  return "outside years " + std::to_string(LocalTime::kMinYear) + " to " +
         std::to_string(LocalTime::kMaxYear);
}

std::string describe(const LocalDateTime& l) {
  return "year " + std::to_string(l.year) + " month " + std::to_string(l.month) + " day " +
         std::to_string(l.day) + " hour " + std::to_string(l.hour) + " minute " +
         std::to_string(l.minute) + " second " + std::to_string(l.second);
}

}  // namespace

IcuLocalTime::IcuLocalTime(std::string_view zone) { setZone(zone); }
IcuLocalTime::~IcuLocalTime() = default;

void IcuLocalTime::setZone(std::string_view zone) {
  // The new zone is complete before any member changes, so an unknown name throws and leaves the
  // previous zone and its name in place.
  auto z = std::make_unique<Zone>();
  z->tz = makeZone(zone);
  zone_ = std::move(z);
  zoneName_ = std::string(zone);
}

std::int64_t IcuLocalTime::now() const {
  // A set now_ takes the place of the system clock.
  if (now_) return *now_;
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::int64_t IcuLocalTime::toEpoch(const LocalDateTime& l) const {
  // The fields carried into a wall time in range, as a lenient calendar
  // carries them, so that the calendar only ever sees fields in range.
  const Wide months = Wide{l.month} - 1;
  // Month 0 of a year gives months = -1, hence December of the year before; month 14 gives
  // February of the next.
  const Wide year = Wide{l.year} + floorDiv(months, 12);
  const int month = static_cast<int>(months - floorDiv(months, 12) * 12) + 1;
  // Days are added after the month is settled, so February 31 in a common year lands on March 3.
  const Wide wall = (daysFromCivil(year, month, 1) + l.day - 1) * kDay + Wide{l.hour} * 3600 +
                    Wide{l.minute} * 60 + l.second;
  // A day's margin either side: no zone is a day away from UTC.
  if (wall < kMinSeconds - kDay || wall > kMaxSeconds + kDay)
    throw Error("local time: " + describe(l) + " is " + range());
  std::int64_t y = 0;
  int m = 0, d = 0;
  // Flooring keeps inDay between 0 and 86399 before 1970 too: a wall of -3600 is day -1 at 82800,
  // or 23:00.
  const Wide days = floorDiv(wall, kDay);
  const auto inDay = static_cast<int32_t>(wall - days * kDay);
  civilFromDays(days, y, m, d);

  icu::Calendar* cal = &zone_->calendar();
  // Drops what the previous conversion left, including fields not set below, such as milliseconds.
  cal->clear();
  // The extended year runs through zero and below without a separate era field.
  cal->set(UCAL_EXTENDED_YEAR, static_cast<int32_t>(y));
  cal->set(UCAL_MONTH, m - 1);
  cal->set(UCAL_DATE, d);
  cal->set(UCAL_HOUR_OF_DAY, inDay / 3600);
  cal->set(UCAL_MINUTE, inDay / 60 % 60);
  cal->set(UCAL_SECOND, inDay % 60);
  UErrorCode status = U_ZERO_ERROR;
  const UDate ms = cal->getTime(status);
  if (U_FAILURE(status)) throw Error(std::string("local time: ICU: ") + u_errorName(status));
  const auto epoch = static_cast<std::int64_t>(std::floor(ms / 1000.0));
  // The margin above let through wall times whose instant may still be out of range. In a zone
  // ahead of UTC, the first hours of kMinYear fall before kMinSeconds and are refused here.
  if (epoch < kMinSeconds || epoch > kMaxSeconds)
    throw Error("local time: " + describe(l) + " is at an instant " + range());
  return epoch;
}

LocalDateTime IcuLocalTime::toLocal(std::int64_t epochSeconds) const {
  if (epochSeconds < kMinSeconds || epochSeconds > kMaxSeconds)
    throw Error("local time: instant " + std::to_string(epochSeconds) + " s is " + range());
  icu::Calendar* cal = &zone_->calendar();
  UErrorCode status = U_ZERO_ERROR;
  cal->setTime(static_cast<UDate>(epochSeconds) * 1000.0, status);
  LocalDateTime l;
  // ICU calls do nothing once status holds a failure, so a single check after the last one covers
  // them all.
  l.year = cal->get(UCAL_EXTENDED_YEAR, status);
  l.month = cal->get(UCAL_MONTH, status) + 1;
  l.day = cal->get(UCAL_DATE, status);
  l.hour = cal->get(UCAL_HOUR_OF_DAY, status);
  l.minute = cal->get(UCAL_MINUTE, status);
  l.second = cal->get(UCAL_SECOND, status);
  if (U_FAILURE(status)) throw Error(std::string("local time: ICU: ") + u_errorName(status));
  return l;
}

int IcuLocalTime::offsetAt(std::int64_t epochSeconds) const {
  int32_t raw = 0, dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  // The false says the time given is UTC, not local wall time. Both offsets come back in
  // milliseconds, and their sum is the full distance from UTC, positive to the east.
  zone_->tz->getOffset(static_cast<UDate>(epochSeconds) * 1000.0, false, raw, dst, status);
  if (U_FAILURE(status)) throw Error(std::string("local time: ICU: ") + u_errorName(status));
  return (raw + dst) / 1000;
}

}  // namespace quorin::engine::platform
