export const webSocketTransport = (url: string) => url;
