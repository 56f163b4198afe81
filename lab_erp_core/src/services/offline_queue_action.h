#pragma once
// One change made offline, as offline_queue.json keeps it. Apart from the
// local storage service so that the store's header can hold the queue without
// depending on the file machinery.
#include "models/json.h"

#include <QString>
#include <optional>

// A change made offline, waiting in offline_queue.json to be sent.
struct OfflineQueueAction {
  QString id;   // "Q-" + milliseconds since the epoch
  QString type; // e.g. "test_entry", "update_findings"
  Json payload = Json::object();
  // Written beside the payload when set (older files lack them):
  std::optional<qint64> labId;   // JSON lab_id: the lab the action was made in
  std::optional<qint64> userId;  // JSON user_id: the user who made it
  std::optional<qint64> localId; // JSON local_id: negative id of the record it created offline
  Json localItemIds = nullptr;   // JSON local_item_ids: catalogue test id (text) -> negative line id
  // JSON request_id: the change's Idempotency-Key, made before its first
  // attempt and sent with every replay (files written before it had none).
  QString requestId;
  QString createdAt; // JSON created_at

  static OfflineQueueAction fromJson(const Json &j); // never fails
  Json toJson() const; // id, type, payload, [lab_id, user_id, local_id, local_item_ids, request_id], created_at
  bool operator==(const OfflineQueueAction &) const = default;
};
