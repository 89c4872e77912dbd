export const saleTotal = (quantity: number, price: number): number => quantity * price;
