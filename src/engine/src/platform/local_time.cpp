#include <quorin/engine/platform/local_time.hpp>

#include <chrono>
#include <cmath>
#include <limits>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/ucal.h>
#include <unicode/unistr.h>

#include <quorin/error.hpp>

namespace quorin::engine::platform {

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

int32_t narrow(std::int64_t v, const char* field) {
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    throw Error(std::string("local time: ") + field + " " + std::to_string(v) + " is out of range");
  return static_cast<int32_t>(v);
}

}  // namespace

IcuLocalTime::IcuLocalTime(std::string_view zone) { setZone(zone); }
IcuLocalTime::~IcuLocalTime() = default;

void IcuLocalTime::setZone(std::string_view zone) {
  auto z = std::make_unique<Zone>();
  z->tz = makeZone(zone);
  zone_ = std::move(z);
  zoneName_ = std::string(zone);
}

std::int64_t IcuLocalTime::now() const {
  if (now_) return *now_;
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::int64_t IcuLocalTime::toEpoch(const LocalDateTime& l) const {
  icu::Calendar* cal = &zone_->calendar();
  cal->clear();
  cal->set(UCAL_EXTENDED_YEAR, narrow(l.year, "year"));
  cal->set(UCAL_MONTH, narrow(l.month - 1, "month"));
  cal->set(UCAL_DATE, narrow(l.day, "day"));
  cal->set(UCAL_HOUR_OF_DAY, narrow(l.hour, "hour"));
  cal->set(UCAL_MINUTE, narrow(l.minute, "minute"));
  cal->set(UCAL_SECOND, narrow(l.second, "second"));
  UErrorCode status = U_ZERO_ERROR;
  const UDate ms = cal->getTime(status);
  if (U_FAILURE(status)) throw Error(std::string("local time: ICU: ") + u_errorName(status));
  return static_cast<std::int64_t>(std::floor(ms / 1000.0));
}

LocalDateTime IcuLocalTime::toLocal(std::int64_t epochSeconds) const {
  icu::Calendar* cal = &zone_->calendar();
  UErrorCode status = U_ZERO_ERROR;
  cal->setTime(static_cast<UDate>(epochSeconds) * 1000.0, status);
  LocalDateTime l;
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
  zone_->tz->getOffset(static_cast<UDate>(epochSeconds) * 1000.0, false, raw, dst, status);
  if (U_FAILURE(status)) throw Error(std::string("local time: ICU: ") + u_errorName(status));
  return (raw + dst) / 1000;
}

}  // namespace quorin::engine::platform
