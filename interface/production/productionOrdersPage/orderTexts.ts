// Status and priority words of production orders as texts; a word without one shows unchanged.
import i18next from "i18next";

const camel = (word: string) => word.split("_").map((p) => p.charAt(0).toUpperCase() + p.slice(1)).join("");

export function statusText(t: (k: string) => string, status: string): string {
  const key = `productionOrders.status${camel(status)}`;
  return i18next.exists(key) ? t(key) : status;
}

export function priorityText(t: (k: string) => string, priority: string): string {
  const key = `orders.priority${camel(priority)}`;
  return i18next.exists(key) ? t(key) : priority;
}
