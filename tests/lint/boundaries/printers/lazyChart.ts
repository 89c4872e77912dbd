export const chart = () => import("react-dom");
