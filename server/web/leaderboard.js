// The leaderboard page: fetches the top list, fills the table and refreshes it every 30 s.
// Player names are set as text only (textContent), never as markup.
"use strict";

const REFRESH_MS = 30000;

const TEXTS = {
  ja: { title: "ランキング", rank: "順位", name: "名前", tensei: "転生", wins: "勝利",
        empty: "まだプレイヤーがいません", failed: "ランキングを読み込めませんでした", updated: "更新" },
  en: { title: "Ranking", rank: "Rank", name: "Name", tensei: "Reincarnations", wins: "Wins",
        empty: "No players yet", failed: "The ranking could not be loaded", updated: "Updated" },
  zh: { title: "排行榜", rank: "排名", name: "名字", tensei: "转生", wins: "胜利",
        empty: "还没有玩家", failed: "无法载入排行榜", updated: "更新于" },
  ko: { title: "랭킹", rank: "순위", name: "이름", tensei: "환생", wins: "승리",
        empty: "아직 플레이어가 없습니다", failed: "랭킹을 불러오지 못했습니다", updated: "업데이트" },
};

let lang = TEXTS[document.documentElement.lang] ? document.documentElement.lang : "en";
let lastRows = null;
let lastUpdate = null;
let lastFailed = false;

function t(key) {
  return TEXTS[lang][key];
}

function applyLanguage() {
  document.documentElement.lang = lang;
  document.title = "Orvane Rush – " + t("title");
  document.getElementById("title").textContent = "Orvane Rush " + t("title");
  for (const th of document.querySelectorAll("[data-text]")) th.textContent = t(th.dataset.text);
  for (const b of document.querySelectorAll("#languages button")) {
    b.setAttribute("aria-pressed", b.dataset.lang === lang ? "true" : "false");
  }
  showStatus();
}

function showStatus() {
  const status = document.getElementById("status");
  if (lastFailed) {
    status.textContent = t("failed");
  } else if (lastRows && lastRows.length === 0) {
    status.textContent = t("empty");
  } else if (lastUpdate) {
    status.textContent = t("updated") + " " + lastUpdate.toLocaleTimeString(lang);
  } else {
    status.textContent = "";
  }
}

function cell(row, className, text) {
  const td = document.createElement("td");
  td.className = className;
  td.textContent = text;
  row.appendChild(td);
  return td;
}

function render(rows) {
  const body = document.createElement("tbody");
  const numbers = new Intl.NumberFormat(lang);
  for (const r of rows) {
    const tr = document.createElement("tr");
    cell(tr, "rank", String(r.rank));
    const face = document.createElement("span");
    face.className = "face";
    // The avatar is frame 0 (the portrait) of the hero's sprite sheet.
    const avatar = Number.isInteger(r.avatar) && r.avatar >= 0 ? r.avatar : 0;
    face.style.backgroundImage = "url(/static/avatars/" + avatar + ".png)";
    cell(tr, "avatar", "").appendChild(face);
    cell(tr, "name", String(r.name));
    cell(tr, "num tensei", numbers.format(r.tensei));
    cell(tr, "num wins", numbers.format(r.wins));
    body.appendChild(tr);
  }
  const table = document.getElementById("ranking");
  table.replaceChild(body, table.tBodies[0]);
  table.dataset.state = "ready";
}

async function refresh() {
  try {
    const response = await fetch("/leaderboard.json", { cache: "no-cache" });
    if (!response.ok) throw new Error("HTTP " + response.status);
    const data = await response.json();
    lastRows = Array.isArray(data.rows) ? data.rows : [];
    lastUpdate = new Date();
    lastFailed = false;
    render(lastRows);
  } catch (e) {
    // Keep the rows shown last; say the refresh failed.
    lastFailed = true;
    if (!lastRows) document.getElementById("ranking").dataset.state = "failed";
  }
  showStatus();
}

function chooseLanguage(next) {
  if (!TEXTS[next]) return;
  lang = next;
  try {
    localStorage.setItem("orvane-lang", lang);
  } catch (e) {
    // Storage may be off; the choice then lasts for this visit.
  }
  const url = new URL(window.location.href);
  url.searchParams.set("lang", lang);
  history.replaceState(null, "", url);
  applyLanguage();
  if (lastRows) render(lastRows);
}

document.addEventListener("DOMContentLoaded", () => {
  let saved = null;
  try {
    saved = localStorage.getItem("orvane-lang");
  } catch (e) {
    saved = null;
  }
  const asked = new URL(window.location.href).searchParams.get("lang");
  if (!TEXTS[asked] && TEXTS[saved]) lang = saved;
  for (const b of document.querySelectorAll("#languages button")) {
    b.addEventListener("click", () => chooseLanguage(b.dataset.lang));
  }
  applyLanguage();
  refresh();
  setInterval(refresh, REFRESH_MS);
});
